// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace nivordo {

/// The input/output error that every failed file operation raises: the code of the
/// program's error table and the message the user sees.
class IoError : public std::runtime_error {
public:
    enum Code {
        FileNotFound = 2,
        InvalidFilename = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        // Not operating-system codes: a dictionary longer than the word table, larger than
        // any real word list, or in UTF-16, which no byte of it can be read as.
        TooManyWords = 1000,
        TooLarge = 1001,
        Utf16 = 1002,
        // Not operating-system codes either: another Nivordo held the list for longer than a
        // save may wait, or another program kept changing it while it was saved.
        SaveLocked = 1003,
        KeptChanging = 1004,
    };

    IoError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    /// An error whose message the window looks up in the language file under `textKey`,
    /// with `argument` for its "%1"; `message` is its English.
    IoError(int code, const std::string& message, std::string textKey, std::string argument)
        : std::runtime_error(message), code_(code), textKey_(std::move(textKey)),
          argument_(std::move(argument))
    {}

    /// The error for a code of the table; any other code reads "I/O error N".
    static IoError fromCode(int code);

    /// The error for a failed system call on `path`, mapped onto the table by meaning, with
    /// the file and the system's explanation.
    static IoError fromErrno(int err, const std::string& path);

    int code() const { return code_; }
    /// Empty for a message that is not looked up: the system's and the table's own.
    const std::string& textKey() const { return textKey_; }
    const std::string& argument() const { return argument_; }
    /// For an error of a system call, the file it was made on and the system's explanation,
    /// such as "No space left on device"; empty for the program's own errors.
    const std::string& path() const { return path_; }
    const std::string& explanation() const { return explanation_; }

    /// True when the file was refused by one of the program's own limits, not by the system.
    bool isOwnLimit() const { return code_ == TooManyWords || code_ == TooLarge || code_ == Utf16; }

private:
    static IoError ofErrno(int err, const std::string& path);

    int code_;
    std::string textKey_;
    std::string argument_;
    std::string path_;
    std::string explanation_;
};

} // namespace nivordo
