// The three programs where use is hard on them: a disk too full for the screen file, a screen
// file cut short while a program has it, a signal that ends a write, the longest file names; and
// what a new user meets in rlegrab: asking for help, and a shell left without a capture.
// Each case is a shell script run in a fresh folder; what it prints, the programs' statuses and
// what they leave behind make one transcript.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "capture/command_line.hpp"
#include "files/replace_file.hpp"
#include "tests/host/files.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

// What every script starts with. `said COMMAND...` runs a program with its standard input from
// /dev/null, and prints what it said on standard output and error, the folder's own path and
// the random part of a screen file's name taken out, then its status. `name N` is a name of N
// bytes. $PIC is a picture file, the programs are $RLEGRAB, $RLESHOW and $RLECONV, and $DRAW
// draws on the screen in CGA_SCREEN; that is ../screen, outside the folder, unless a case sets
// another. `full` is a folder on a file system without room for a screen file, where one is
// mounted.
const std::string preamble = std::string("RLEGRAB=") + quoted(RLEGRAB_PROGRAM) + " RLESHOW=" +
                             quoted(RLESHOW_PROGRAM) + " RLECONV=" + quoted(RLECONV_PROGRAM) +
                             " DRAW=" + quoted(CGA_DRAW_PROGRAM) + " PIC=" +
                             quoted(std::string(EXAMPLES_DIRECTORY) + "/lines.rle") +
                             R"(
export CGA_SCREEN=../screen
said() {
    "$@" </dev/null >../said 2>&1
    status=$?
    sed -e "s|$PWD/||g" -e 's/screen-[A-Za-z0-9]\{6\}/screen-XXXXXX/g' ../said
    echo "status $status"
}
name() { printf "%$1s" "" | tr ' ' n; }
)";

// A folder on a file system of three pages, where a screen file, of five, finds no room.
class full_file_system {
public:
    explicit full_file_system(const std::string& path) : path_(path) {
        std::filesystem::create_directory(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=12k") == 0;
    }
    ~full_file_system() {
        if (mounted_) umount(path_.c_str());
    }
    full_file_system(const full_file_system&) = delete;
    full_file_system& operator=(const full_file_system&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

std::string transcript_of(const temp_dir& dir, const std::string& script) {
    std::filesystem::create_directory(dir / "work");
    write_file(dir / "script", preamble + script + "\n");
    std::string command = "cd " + quoted(dir / "work") + " && /bin/sh ../script >../transcript 2>&1";
    if (system(command.c_str()) == -1) return "<not run>";
    return read_file(dir / "transcript");
}

}  // namespace

TEST(HardUse, EachCaseEndsAsDocumented) {
    const std::string usage = usage_line;
    struct {
        const char* name;
        bool needs_full_disk;
        std::string script;
        std::string transcript;
    } cases[] = {
        // A disk too full for a new screen file: the one-line reason, and no file of zeros left.
        {"rleshow, its screen file on a full disk", true,
         "said env CGA_SCREEN=full/screen $RLESHOW $PIC; ls -A full",
         "CGA_SCREEN: full/screen: No space left on device\nstatus 2\n"},
        {"rleconv never touches a screen file: an empty one on a full disk stays empty", true,
         ": > full/screen; said env CGA_SCREEN=full/screen $RLECONV $PIC out.png; wc -c < full/screen; ls",
         "status 0\n0\nfull\nout.png\n"},
        {"rlegrab, its screen file on a full disk", true,
         "said env CGA_SCREEN=full/screen COMSPEC=/bin/true $RLEGRAB pic.rle; ls -A full",
         "CGA_SCREEN: full/screen: No space left on device\nstatus 2\n"},
        {"rlegrab, its own screen in a full TMPDIR", true,
         "said env TMPDIR=$PWD/full CGA_SCREEN= COMSPEC=/bin/true $RLEGRAB pic.rle; ls -A full",
         "Cannot start the nested shell: CGA_SCREEN: full/rlegrab-screen-XXXXXX: No space left on device!\n"
         "status 1\n"},

        // A screen file cut short under a running program: the next touch of it ends the program.
        {"rleshow, its screen cut short while it waits", false,
         "mkfifo in; : > out; $RLESHOW $PIC <in >out 2>&1 & exec 3>in\n"
         "until grep -q Press out; do sleep 0.01; done; : > ../screen; echo >&3; wait $!; echo \"status $?\"\n"
         "cat out; rm in out; ls -A",
         "status 2\nPress return: CGA_SCREEN: ../screen: the screen file was cut short while in use\n"},
        {"rlegrab, its own screen cut short before a capture", false,
         "printf '#!/bin/sh\\n: > \"$CGA_SCREEN\"; kill -USR1 $PPID; sleep 5\\n' > ../shell; chmod +x ../shell\n"
         "said env TMPDIR=$PWD CGA_SCREEN= COMSPEC=../shell $RLEGRAB pic.rle; ls -A",
         "CGA_SCREEN: rlegrab-screen-XXXXXX: the screen file was cut short while in use\nstatus 2\n"},

        // A file size limit reached in the middle of a write: the temporary file goes.
        {"rleconv, past the file size limit", false,
         "$DRAW mode 4; (ulimit -f 8; said $RLECONV $PIC out.pgm); ls -A",
         "File size limit exceeded\nstatus 153\n"},
        {"rlegrab, past the file size limit", false,
         "printf '#!/bin/sh\\n$DRAW mode 4 checkerboard request $PPID\\n' > ../shell; chmod +x ../shell\n"
         "$DRAW mode 4; (ulimit -f 8; said env COMSPEC=../shell DRAW=$DRAW $RLEGRAB pic.rle); ls -A",
         "Picture too detailed, only the top 124 of 192 rows kept!\nWriting file now....File size limit exceeded\nstatus 153\n"},

        // The longest names that a directory takes.
        {"rleconv, an OUT of 255 bytes", false,
         "said $RLECONV $PIC $(name 251).rle; ls -A | awk '{ print length($0) }'",
         "status 0\n255\n"},
        {"rlegrab, a FILE of 255 bytes", false,
         "said env COMSPEC=/bin/true $RLEGRAB $(name 255); ls -A | awk '{ print length($0) }'",
         "No capture was taken; an empty picture was written to " + std::string(255, 'n') +
             ".\nstatus 0\n255\n"},

        // Help asked for: the usage line, and no shell (which would leave its mark).
        {"rlegrab --help, -? and /?", false,
         "printf '#!/bin/sh\\n: > shell-ran\\n' > ../shell; chmod +x ../shell\n"
         "for a in --help '-?' '/?'; do said env COMSPEC=../shell $RLEGRAB \"$a\"; done; ls -A",
         repeated(usage + "status 0\n", 3)},
        {"rlegrab without FILE", false, "said env COMSPEC=/bin/true $RLEGRAB",
         "Bad file name!\n" + usage + "status 1\n"},
        {"rlegrab, --help after an option is FILE", false,
         "said env COMSPEC=/bin/true $RLEGRAB -x 3 --help; ls -A",
         "No capture was taken; an empty picture was written to --help.\nstatus 0\n--help\n"},

        // A shell without a capture: an existing file keeps its picture.
        {"rlegrab, no capture and FILE there", false,
         "echo older > pic.rle; said env COMSPEC=/bin/true $RLEGRAB pic.rle; cat pic.rle",
         "No capture was taken; pic.rle was left as it was.\nstatus 0\nolder\n"},
    };
    std::vector<std::string> skipped;
    for (const auto& c : cases) {
        temp_dir dir;
        std::optional<full_file_system> full;
        if (c.needs_full_disk) {
            std::filesystem::create_directory(dir / "work");
            full.emplace(dir / "work/full");
            if (!full->mounted()) {
                skipped.push_back(c.name);
                continue;
            }
        }
        EXPECT_EQ(transcript_of(dir, c.script), c.transcript) << c.name;
    }
    for (const std::string& name : skipped)
        std::cout << "skipped, as no file system can be mounted here: " << name << "\n";
}

// Every signal that ends a program by default removes the file that a write had begun; one that
// the program ignores leaves the write to go on.
TEST(HardUse, ASignalThatEndsAWriteRemovesItsTemporaryFile) {
    struct {
        int signal_number;
        bool ignored;
    } cases[] = {
        {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},  {SIGQUIT, false},
        {SIGPIPE, false}, {SIGALRM, false}, {SIGUSR1, false}, {SIGXFSZ, false},
        {SIGXCPU, false}, {SIGPIPE, true},
    };
    for (auto c : cases) {
        temp_dir dir;
        pid_t child = fork();
        if (child == 0) {
            if (c.ignored) signal(c.signal_number, SIG_IGN);
            std::string problem;
            FILE* file = begin_replacing((dir / "out.rle").c_str(), problem);
            if (!file) _exit(1);
            fputs("part of a picture", file);
            fflush(file);
            raise(c.signal_number);
            _exit(finish_replacing(file, problem) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string name = strsignal(c.signal_number);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename());
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name << " ignored";
            EXPECT_EQ(left, std::vector<std::string>{"out.rle"}) << name << " ignored";
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << name;
            EXPECT_EQ(left, std::vector<std::string>{}) << name;
        }
    }
}
