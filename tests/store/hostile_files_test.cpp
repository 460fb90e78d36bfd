// A folder put together to hurt the import: links to /dev/zero, FIFOs, a link to nothing, a huge
// sparse file, a recording with bytes after its end, names that are not UTF-8. The import ends,
// takes every good file (the odd names too), names every file it does not take, and reads only
// what a recording or a sidecar can be.

#include "cli/run_cli.h"
#include "store/data_folders.h"
#include "store/file_names.h"
#include "store_fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(FileNames, EveryNameGoesToTheSystemAndBackWhole)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* shown;
    };
    const Case cases[] = {
        {"UTF-8", "Zo\xC3\xAB/\xC5\x81ucja.v42", "Zo\xC3\xAB/\xC5\x81ucja.v42"},
        {"Latin-1 byte", "caf\xE9.v42", "caf\\xe9.v42"},
        {"a cut sequence", "a\xC3", "a\\xc3"},
        {"an overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"the private-use range itself", "\xEE\xBE\x80", "\\xee\\xbe\\x80"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray::fromStdString(c.bytes);
        const QString text = pathFromNative(bytes);
        EXPECT_EQ(nativePath(text), bytes) << c.what;
        EXPECT_EQ(shownPath(text).toStdString(), c.shown) << c.what;
    }
}

// The peak resident memory of a command, in kB, as GNU time reports it.
long peakKilobytes(const std::string& report)
{
    const std::string key = "Maximum resident set size (kbytes): ";
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::stol(report.substr(at + key.size()));
}

TEST(HostileFolder, EveryGoodFileIsTakenAndEveryOtherNamed)
{
    TempDir work("tensa42-hostile");
    const std::string folder = work.file("DATA");
    const std::string home = work.file("home");
    fs::create_directories(folder);
    fs::create_directories(home);
    int32_t start = SquadFolder::kFirstDay;
    auto good = [&](const std::string& name) {
        SimulatedTest sim = simulatedJump(0.3, 70.0, 31);
        saveSimulated(folder + "/" + name, subjectNamed("Ida Falk", Sex::Female), sim, start++);
    };
    good("a-good.v42");
    good("caf\xE9.v42"); // Latin-1, not UTF-8
    fs::create_directories(folder + "/\xFF\xFE-week");
    good("\xFF\xFE-week/inside.v42");
    good("fifo-sidecar.v42");
    ASSERT_EQ(::mkfifo((folder + "/fifo-sidecar.v42.json").c_str(), 0600), 0);
    good("zero-sidecar.v42");
    fs::create_symlink("/dev/zero", folder + "/zero-sidecar.v42.json");
    fs::create_symlink("/dev/zero", folder + "/zero.v42");
    ASSERT_EQ(::mkfifo((folder + "/fifo.v42").c_str(), 0600), 0);
    fs::create_symlink(folder + "/nowhere.v42", folder + "/dangling.v42");
    {
        // Sparse: a gigabyte on paper, nothing on the disk.
        std::ofstream(folder + "/huge.v42").close();
        fs::resize_file(folder + "/huge.v42", std::uintmax_t(1) << 30);
    }
    good("trailing.v42");
    writeFileBytes(folder + "/trailing.v42",
                   readFileBytes(folder + "/trailing.v42") + std::string(120, 'x'));
    good("truncated.v42");
    const std::string whole = readFileBytes(folder + "/truncated.v42");
    writeFileBytes(folder + "/truncated.v42", whole.substr(0, whole.size() - 10));

    const CliOutput r =
        runShell("timeout 120 /usr/bin/time -v " + shellQuoted(cliPath()) + " db import " +
                 shellQuoted(folder) + " --home " + shellQuoted(home));
    EXPECT_NE(r.status, 124) << "the import did not end\n" << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("added: 5\n"), std::string::npos) << r.out;
    const std::string refused[] = {
        "refused " + folder + "/zero.v42: not a regular file but a character device",
        "refused " + folder + "/fifo.v42: not a regular file but a FIFO",
        "refused " + folder + "/dangling.v42: a symbolic link whose target is missing",
        "refused " + folder + "/huge.v42: too large: 1073741824 bytes",
        "refused " + folder + "/trailing.v42: damaged: 120 bytes follow the end of the recording",
        "refused " + folder + "/truncated.v42: damaged: the file ends before its last field",
        "refused " + folder +
            "/fifo-sidecar.v42.json: not a regular file but a FIFO; the "
            "recording was read without it",
        "refused " + folder + "/zero-sidecar.v42.json: not a regular file but a character device",
    };
    for (const std::string& line : refused)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("refused: 8\n"), std::string::npos) << r.out;
    // Not a whole file of /dev/zero or the gigabyte: a little more than the program itself.
    const long peak = peakKilobytes(r.out);
    ASSERT_GT(peak, 0) << r.out;
    EXPECT_LT(peak, 400 * 1024) << r.out;
    std::printf("peak resident memory of the import: %ld kB\n", peak);

    // The odd names are there, shown escaped, and their files read again by their names.
    const CliOutput trials =
        runCli("db trials --format csv --home " + shellQuoted(home), /*mergeErrors=*/false);
    EXPECT_NE(trials.out.find("/caf\\xe9.v42"), std::string::npos) << trials.out;
    EXPECT_NE(trials.out.find("/\\xff\\xfe-week/inside.v42"), std::string::npos) << trials.out;
    const CliOutput again =
        runCli("db rebuild " + shellQuoted(folder) + " --home " + shellQuoted(home));
    EXPECT_NE(again.out.find("rebuilt: 5\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("removed: 0\n"), std::string::npos) << again.out;
}

// Root reads every folder: as root, the import runs without the capabilities that let it
// (setpriv drops them), bound by the folder's permissions as any other user.
TEST(HostileFolder, AFolderThatCannotBeReadIsNamed)
{
    std::string bound;
    if (::geteuid() == 0) {
        bound = "setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-all ";
        if (runShell(bound + "true").status != 0)
            GTEST_SKIP() << "root reads every folder, and setpriv cannot take that right away";
    }
    TempDir work("tensa42-hostile");
    const std::string folder = work.file("DATA");
    const std::string home = work.file("home");
    fs::create_directories(folder + "/locked");
    fs::create_directories(home);
    SimulatedTest sim = simulatedJump(0.3, 70.0, 31);
    saveSimulated(folder + "/a-good.v42", subjectNamed("Ida Falk", Sex::Female), sim,
                  SquadFolder::kFirstDay);
    fs::permissions(folder + "/locked", fs::perms::none);
    const CliOutput r = runShell(bound + shellQuoted(cliPath()) + " db import " +
                                 shellQuoted(folder) + " --home " + shellQuoted(home));
    fs::permissions(folder + "/locked", fs::perms::owner_all); // for the clean-up
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("added: 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("refused " + folder + "/locked: cannot be read: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("refused: 1\n"), std::string::npos) << r.out;
}

} // namespace
