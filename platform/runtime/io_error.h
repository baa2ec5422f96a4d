// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace nivordo {

/// The input/output error that every failed file operation raises: what went wrong, the
/// system's error number and the file, with the message in English as what().
class IoError : public std::runtime_error {
public:
    enum class Kind {
        // A system call failed: the four failures the message table names, and any other,
        // which reads "I/O error N" with the system's number.
        FileNotFound,
        InvalidFilename,
        TooManyOpenFiles,
        AccessDenied,
        Other,
        // The program's own limits: a dictionary longer than the word table, a file larger
        // than any real one of its kind, a dictionary in UTF-16, which no byte of it can be
        // read as.
        TooManyWords,
        TooLarge,
        Utf16,
        // The program's own refusals of a save: another Nivordo held the list for longer than
        // a save may wait, or another program kept changing it while it was saved.
        SaveLocked,
        KeptChanging,
    };

    /// The error of a failed system call on `path`: its kind by the meaning of `err`.
    static IoError fromErrno(int err, const std::string& path);

    /// A refusal of a save, in the English of englishOf().
    explicit IoError(Kind kind);
    /// One of the program's own limits, whose message the window looks up in the language file
    /// under `textKey`, with `argument` for its "%1"; `message` is its English. No key for a
    /// message that is not looked up.
    IoError(Kind kind, const std::string& message, std::string textKey = {},
            std::string argument = {})
        : std::runtime_error(message), kind_(kind), textKey_(std::move(textKey)),
          argument_(std::move(argument))
    {}

    Kind kind() const { return kind_; }
    /// The system's error number (errno) of a failed system call; 0 for the program's own
    /// errors.
    int systemError() const { return systemError_; }
    /// The file a failed system call was made on; empty for the program's own errors.
    const std::string& path() const { return path_; }
    /// The system's explanation of systemError(), such as "No space left on device"; empty
    /// for the program's own errors.
    std::string explanation() const;
    /// Empty for a message that is not looked up.
    const std::string& textKey() const { return textKey_; }
    const std::string& argument() const { return argument_; }

    /// True when the file was refused by one of the program's own limits, not by the system.
    bool isOwnLimit() const
    {
        return kind_ == Kind::TooManyWords || kind_ == Kind::TooLarge || kind_ == Kind::Utf16;
    }

private:
    IoError(int err, const std::string& path, Kind kind);

    Kind kind_;
    int systemError_ = 0;
    std::string path_;
    std::string textKey_;
    std::string argument_;
};

/// The English of an error of `kind`, its message's first line without the full stop: the
/// message table's words for a failed system call (Other's followed by the system's number),
/// and the refusals of a save; empty for a limit, whose message names the limit.
constexpr const char* englishOf(IoError::Kind kind)
{
    using Kind = IoError::Kind;
    constexpr std::pair<Kind, const char*> kEnglish[] = {
        {Kind::FileNotFound, "File not found"},
        {Kind::InvalidFilename, "Invalid filename"},
        {Kind::TooManyOpenFiles, "Too many open files"},
        {Kind::AccessDenied, "File access denied"},
        {Kind::Other, "I/O error "},
        {Kind::SaveLocked, "Another save holds this list: nothing was written"},
        {Kind::KeptChanging, "The list kept changing during the save: try again"},
    };
    for (const auto& [known, english] : kEnglish)
        if (known == kind)
            return english;
    return "";
}

} // namespace nivordo
