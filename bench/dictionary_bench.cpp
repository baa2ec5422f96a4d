// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// Reading and writing a full 10000-entry dictionary, beside the plainest standard-library
// reader of the same bytes as a floor.
#include "tests/support/dictionary_file.h"
#include "tests/support/language_samples.h"
#include "tests/support/temp_folder.h"
#include "words/dictionary.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Three files of 10000 entries: short words, long lines of about 1 KB an entry, and the
// shipped English-Russian pairs in random order, written in windows-1251, so that the reader
// must find the code page.
struct Dictionary {
    int minLength;
    int maxLength;
    bool russian = false;
    std::string path;
    size_t bytes = 0;
};

std::filesystem::path folder;
Dictionary dictionaries[] = {{7, 15, false, {}}, {450, 570, false, {}}, {0, 0, true, {}}};

std::string randomWord(std::mt19937& engine, int minLength, int maxLength)
{
    std::uniform_int_distribution<int> length(minLength, maxLength);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string word(static_cast<size_t>(length(engine)), ' ');
    for (char& c : word)
        c = static_cast<char>(letter(engine));
    return word;
}

// The entry lines of the shipped English-Russian list, in windows-1251.
std::vector<std::string> russianLines()
{
    std::ifstream in(NIVORDO_SOURCE_DIR "/dictionaries/english-russian.txt", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line); // the separator's line
    while (std::getline(in, line)) {
        // The shipped list ends its lines in CR LF: the CR is not part of the entry, and kept it
        // would give every line a lone CR for the reader to drop.
        if (line.ends_with('\r'))
            line.pop_back();
        if (!line.empty())
            lines.push_back(nivordo::test::encodeAs("WINDOWS-1251", line));
    }
    if (lines.empty())
        throw std::runtime_error("no English-Russian list");
    return lines;
}

// 10000 entries: about 250 KB for short words, 10 MB for long lines, 180 KB of Russian.
std::string makeDictionary(const Dictionary& d)
{
    std::mt19937 engine(1);
    std::string file = ";\r\n";
    if (d.russian) {
        const std::vector<std::string> lines = russianLines();
        std::uniform_int_distribution<size_t> pick(0, lines.size() - 1);
        for (int i = 0; i < nivordo::WordStore::kTableSize; ++i)
            file += lines[pick(engine)] + "\r\n";
        return file;
    }
    for (int i = 0; i < nivordo::WordStore::kTableSize; ++i)
        file += randomWord(engine, d.minLength, d.maxLength) + ";" +
                randomWord(engine, d.minLength, d.maxLength) + "\r\n";
    return file;
}

// The benchmark's argument picks the file: 0 short words, 1 long lines, 2 windows-1251.
const Dictionary& dictionaryFor(const benchmark::State& state)
{
    return dictionaries[state.range(0)];
}

void BM_ReadDictionary(benchmark::State& state)
{
    nivordo::WordStore store;
    for (auto _ : state) {
        store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
        benchmark::DoNotOptimize(store.WordCount);
    }
    if (store.WordCount != nivordo::WordStore::kTableSize)
        state.SkipWithError("wrong entry count");
    state.SetLabel(store.encoding().name());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_ReadDictionary)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// As the program starts: a new table each time, so every string is made anew.
void BM_ReadDictionaryFreshStore(benchmark::State& state)
{
    for (auto _ : state) {
        nivordo::WordStore store;
        store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
        benchmark::DoNotOptimize(store.WordCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_ReadDictionaryFreshStore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The floor: the simplest reader of the same file, with no byte rules beyond CR LF.
void BM_ReadFloor(benchmark::State& state)
{
    size_t entries = 0;
    for (auto _ : state) {
        std::ifstream in(dictionaryFor(state).path, std::ios::binary);
        std::vector<std::pair<std::string, std::string>> words;
        std::string line;
        std::getline(in, line);
        const char separator = line.empty() ? '\0' : line[0];
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            const size_t at = line.find(separator);
            if (at == std::string::npos)
                words.emplace_back(std::string(), line);
            else
                words.emplace_back(line.substr(0, at), line.substr(at + 1));
        }
        benchmark::DoNotOptimize(words.data());
        entries = words.size();
    }
    if (entries != static_cast<size_t>(nivordo::WordStore::kTableSize))
        state.SkipWithError("wrong entry count");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_ReadFloor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A full save as Delete made it before it looked at the file first: temporary file, flush to
// disk, rename.
void BM_WriteDictionary(benchmark::State& state)
{
    nivordo::WordStore store;
    store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
    const std::string target = (folder / "written.txt").string();
    for (auto _ : state)
        nivordo::test::writeDictionary(store, target, nivordo::platform::SaveCalls::real());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_WriteDictionary)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Delete's save as it is now: a look at the file first, then the write. The file is as this
// program wrote it, so the table is written as it stands; a No after a deletion does the same.
void BM_SaveUnchanged(benchmark::State& state)
{
    nivordo::WordStore store;
    store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
    const std::string target = (folder / "saved.txt").string();
    nivordo::test::writeDictionary(store, target, nivordo::platform::SaveCalls::real());
    store.readDictionary(target, true, nivordo::platform::SaveCalls::real());
    for (auto _ : state)
        store.saveDictionary(nivordo::platform::SaveCalls::real());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_SaveUnchanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Delete's save when another program added the last line since the list was read: the file
// is read again, the entry removed from it, and that written.
void BM_SaveChanged(benchmark::State& state)
{
    const std::string whole = nivordo::test::readBytes(dictionaryFor(state).path);
    const std::string withoutLastLine = whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2);
    const std::string target = (folder / "changed.txt").string();
    nivordo::WordStore store;
    for (auto _ : state) {
        state.PauseTiming();
        nivordo::test::writeBytes(target, withoutLastLine);
        store.readDictionary(target, true, nivordo::platform::SaveCalls::real());
        store.removeEntry(0);
        nivordo::test::writeBytes(target, whole);
        // On disk, as an editor leaves it: the timed flush is the save's own.
        ::sync();
        state.ResumeTiming();
        store.saveDictionary(nivordo::platform::SaveCalls::real());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_SaveChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The bytes of a save without the file system.
void BM_Serialize(benchmark::State& state)
{
    nivordo::WordStore store;
    store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
    for (auto _ : state) {
        std::string bytes = store.serialize();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_Serialize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor for writing: the same lines through std::ofstream, not flushed to disk.
void BM_WriteFloor(benchmark::State& state)
{
    nivordo::WordStore store;
    store.readDictionary(dictionaryFor(state).path, true, nivordo::platform::SaveCalls::real());
    const std::string target = (folder / "floor.txt").string();
    for (auto _ : state) {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << store.Separator << "\r\n";
        for (int i = 0; i < store.WordCount; ++i)
            out << store.Words[i][nivordo::kLeftPart] << store.Separator
                << store.Words[i][nivordo::kRightPart] << "\r\n";
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dictionaryFor(state).bytes));
}
BENCHMARK(BM_WriteFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const nivordo::test::TempDir dir;
    folder = dir.path();
    for (size_t i = 0; i < std::size(dictionaries); ++i) {
        Dictionary& d = dictionaries[i];
        const std::string bytes = makeDictionary(d);
        d.bytes = bytes.size();
        d.path = dir.write("words" + std::to_string(i) + ".txt", bytes);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("dictionary_bytes (short, long, windows-1251)",
                                std::to_string(dictionaries[0].bytes) + ", " +
                                    std::to_string(dictionaries[1].bytes) + ", " +
                                    std::to_string(dictionaries[2].bytes));
    int result = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        result = 1;
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return result;
}
