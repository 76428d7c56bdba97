// The ZIP reader on an archive of the input's bytes: opening and extracting every entry into a
// folder either fails with its exception or writes files that lie inside the folder and hold
// exactly their declared size; a failed entry leaves the folder as it was. Each stored name is
// refused with a reason exactly when it has no relative path, and its escaped form holds no
// control character.
#include "platform/text/Exception.h"
#include "platform/zip/ZipReader.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder of this process for the archive and the extraction, removed at exit.
struct Scratch {
    Scratch() {
        char name[] = "/tmp/zip-reader-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(name) != nullptr);
        root = name;
    }
    ~Scratch() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;
};

// Every path below the folder with its size (-1 for folders).
std::map<fs::path, std::intmax_t> Tree(const fs::path& folder) {
    std::map<fs::path, std::intmax_t> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
         it.increment(error)) {
        tree[it->path()] = it->is_directory() ? -1 : static_cast<std::intmax_t>(it->file_size());
    }
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    const fs::path archive = scratch.root / "a.zip";
    const fs::path out = scratch.root / "out";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::remove_all(out);
    fs::create_directory(out);
    const plat::zip::Limits limits{1 << 20, 1 << 20, 4 << 20};
    plat::zip::ZipReader reader(limits);
    try {
        reader.Open(QFile::decodeName(archive.c_str()));
    } catch (const plat::Exception&) {
        FUZZ_CHECK(!reader.IsOpen());
        return 0;
    }
    const QString folder = QFile::decodeName(out.c_str());
    for (int i = 0; i < reader.Count(); ++i) {
        const QByteArray& raw = reader.At(i).rawName;
        const QString name = QString::fromUtf8(raw);
        FUZZ_CHECK(plat::zip::RelativeEntryPath(name).has_value() ==
                   plat::zip::EntryPathFault(name).isEmpty());
        const QString shown = plat::zip::EscapedEntryName(raw);
        FUZZ_CHECK(std::none_of(shown.begin(), shown.end(), [](QChar c) {
            return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
        }));
        const auto before = Tree(out);
        try {
            const QString written = reader.Extract(i, folder);
            FUZZ_CHECK(written.startsWith(folder + u'/'));
            const fs::path path(QFile::encodeName(written).constData());
            FUZZ_CHECK(fs::is_symlink(path) == false);
            if (!reader.At(i).isDirectory)
                FUZZ_CHECK(static_cast<std::uint64_t>(fs::file_size(path)) == reader.At(i).uncompressedSize);
        } catch (const plat::Exception&) {
            FUZZ_CHECK(Tree(out) == before);
        }
    }
    for (const auto& [path, bytes] : Tree(out)) {
        const auto relative = path.lexically_relative(out);
        FUZZ_CHECK(!relative.empty() && *relative.begin() != "..");
        FUZZ_CHECK(bytes <= limits.maxEntryBytes);
    }
    return 0;
}
