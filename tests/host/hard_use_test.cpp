// The three programs on Linux where use is hard on them: a disk too full for the screen file, a
// screen file cut short while a program has it, a signal that ends a write, the longest file
// names, a folder removed under a program, a descriptor closed, the system's own names of a pipe,
// another user's file, far more input than a picture needs; and what a new user meets in
// rlegrab: asking for help, and a shell left without a capture.
// Each case is a shell script run in a fresh folder, one table for each program; what it prints,
// the programs' statuses and what they leave behind make one transcript.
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
#include "signals/ending_signals.hpp"
#include "tests/host/files.hpp"
#include "tests/host/stream_bytes.hpp"

namespace {

// What every script starts with. `said COMMAND...` runs a program with its standard input from
// /dev/null, and prints what it said on standard output and error, the folder's own path, the
// home folder (as ~) and the random part of a screen file's or a temporary file's name taken
// out, then its status. `show FILE...` prints each file and its bytes, ESC as ^[, the bytes of
// $PIC as [lines] and those of the capture of the screen that `$DRAW mode 4 pixel 5 32 3` draws
// as [corner]. `nested_shell COMMANDS` makes ../shell, a nested shell for COMSPEC that runs them.
// `name N` is a name of N bytes. `as_another_user COMMAND...` runs it as the user nobody when the
// script runs as root, whom permissions do not bind, and as it is otherwise. `peak_memory
// COMMAND...` runs it and then says on standard error whether it took more than 64 MB. $PIC is a
// picture file, the programs are $RLEGRAB, $RLESHOW and $RLECONV, and $DRAW draws on the screen
// in CGA_SCREEN; that is ../screen, outside the folder, unless a case sets another. HOME is
// ../home, which no case has unless it makes it. `full` is a folder on a file system without room
// for a screen file, where one is mounted.
const std::string preamble = std::string("RLEGRAB=") + quoted(RLEGRAB_PROGRAM) + " RLESHOW=" +
                             quoted(RLESHOW_PROGRAM) + " RLECONV=" + quoted(RLECONV_PROGRAM) +
                             " DRAW=" + quoted(CGA_DRAW_PROGRAM) + " PIC=" +
                             quoted(std::string(EXAMPLES_DIRECTORY) + "/lines.rle") +
                             R"sh(
export CGA_SCREEN=../screen DRAW
top=$(dirname "$PWD")
export HOME="$top/home"
said() {
    "$@" </dev/null >"$top/said" 2>&1
    status=$?
    normal < "$top/said"
    echo "status $status"
}
normal() {
    sed -e "s|$HOME/|~/|g" -e "s|$PWD/||g" -e 's/screen-[A-Za-z0-9]\{6\}/screen-XXXXXX/g' \
        -e 's/\(\.[a-z]*\.rle\)\.[A-Za-z0-9]\{6\}/\1.XXXXXX/g'
}
perl -e 'print "P4 320 200\n", map { $_ == 5 ? "\0" x 4 . "\x80" . "\0" x 35 : "\0" x 40 } 0 .. 199' > "$top/corner.pbm"
$RLECONV -x 32 -y 5 "$top/corner.pbm" "$top/corner.rle"
show() {
    for file in "$@"; do
        printf '%s: ' "$file" | normal
        if [ ! -f "$file" ]; then echo "<no file>"; continue; fi
        perl -0777 -ne 'BEGIN { for (@ARGV[1..2]) { open F, "<", $_; local $/; push @p, <F> } $#ARGV = 0 }
            s/\Q$p[0]\E/[lines]/g; s/\Q$p[1]\E/[corner]/g; s/\e/^[/g; print; print "\n" unless /\n\z/' \
            "$file" "$PIC" "$top/corner.rle"
    done
}
nested_shell() { printf '#!/bin/sh\n%s\n' "$1" > "$top/shell"; chmod +x "$top/shell"; }
name() { printf "%$1s" "" | tr ' ' n; }
as_another_user() {
    if [ "$(id -u)" = 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}
peak_memory() {
    python3 -c 'import resource, subprocess, sys
status = subprocess.run(sys.argv[1:]).returncode
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("within 64 MB" if peak <= 65536 else f"{peak} KB", file=sys.stderr)
sys.exit(status)' "$@"
}
)sh";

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

struct hard_case {
    const char* name;
    std::string script;
    std::string transcript;
    bool needs_full_disk = false;
};

void expect_transcripts(const std::vector<hard_case>& cases) {
    std::vector<std::string> skipped;
    for (const hard_case& c : cases) {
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

}  // namespace

TEST(HardUse, Rleshow) {
    expect_transcripts({
        // A disk too full for a new screen file: the one-line reason, and no file of zeros left.
        {"its screen file on a full disk", "said env CGA_SCREEN=full/screen $RLESHOW $PIC; ls -A full",
         "CGA_SCREEN: full/screen: No space left on device\nstatus 2\n", true},
        // A screen file cut short under a running program: the next touch of it ends the program.
        {"its screen cut short while it waits",
         "mkfifo in; : > out; $RLESHOW $PIC <in >out 2>&1 & exec 3>in\n"
         "until grep -q Press out; do sleep 0.01; done; : > ../screen; echo >&3; wait $!; echo \"status $?\"\n"
         "cat out; rm in out; ls -A",
         "status 2\nPress return: CGA_SCREEN: ../screen: the screen file was cut short while in use\n"},
        // The prompt lost is a failure, said where it can be.
        {"standard output full", "$RLESHOW $PIC </dev/null >/dev/full 2>../err; echo \"status $?\"; cat ../err",
         "status 1\nUnable to write to standard output: No space left on device\n"},
        {"standard output closed", "$RLESHOW $PIC </dev/null >&- 2>../err; echo \"status $?\"; cat ../err",
         "status 1\nUnable to write to standard output: Bad file descriptor\n"},
    });
}

TEST(HardUse, Rleconv) {
    expect_transcripts({
        {"it never touches a screen file: an empty one on a full disk stays empty",
         ": > full/screen; said env CGA_SCREEN=full/screen $RLECONV $PIC out.png; wc -c < full/screen; ls",
         "status 0\n0\nfull\nout.png\n", true},
        // A file size limit reached in the middle of a write: the temporary file goes.
        {"past the file size limit", "$DRAW mode 4; (ulimit -f 8; said $RLECONV $PIC out.pgm); ls -A",
         "File size limit exceeded\nstatus 153\n"},
        {"an OUT of 255 bytes", "said $RLECONV $PIC $(name 251).rle; ls -A | awk '{ print length($0) }'",
         "status 0\n255\n"},
        // The names of a pipe that the system gives lead to no file's name, but reach the pipe.
        {"OUT /dev/stdout or /dev/fd/1, a pipe",
         "$RLECONV $PIC lines.png\n"
         "exec 3>&1; for out in /dev/stdout /dev/fd/1; do\n"
         "    { $RLECONV $PIC $out --to png; echo \"status $?\" >&3; } | cmp - lines.png && echo \"$out: the PNG\"\n"
         "done; ls -A",
         "status 0\n/dev/stdout: the PNG\nstatus 0\n/dev/fd/1: the PNG\nlines.png\n"},
        {"another user's read-only file, in a folder that anyone may write",
         "mkdir d; echo mine > d/f.rle; chmod 444 d/f.rle; chmod 777 d; cp $PIC in.rle\n"
         "said as_another_user $RLECONV in.rle d/f.rle; show d/f.rle; ls -A d",
         "rleconv: d/f.rle: Permission denied\nstatus 1\nd/f.rle: mine\nf.rle\n"},
        // A comment may stand wherever white space may in the plain formats.
        {"plain PBM with a comment after the header",
         "printf 'P1\\n4 2\\n# c\\n0101\\n1010\\n' > c.pbm; printf 'P1\\n4 2\\n0101\\n1010\\n' > plain.pbm\n"
         "said $RLECONV c.pbm c.rle; $RLECONV plain.pbm plain.rle; cmp c.rle plain.rle && echo the same picture",
         "status 0\nthe same picture\n"},
        {"plain PGM with comments after the header and among the samples",
         "printf 'P2\\n2 1\\n255\\n# c\\n0 #d\\n255\\n' > c.pgm; printf 'P2\\n2 1\\n255\\n0 255\\n' > plain.pgm\n"
         "said $RLECONV c.pgm c.rle; $RLECONV plain.pgm plain.rle; cmp c.rle plain.rle && echo the same picture",
         "status 0\nthe same picture\n"},
        // A file opened meanwhile would take the closed descriptor, and the picture with it.
        {"standard output closed", "said sh -c 'exec \"$0\" - - <\"$1\" >&-' $RLECONV $PIC; ls -A",
         "rleconv: standard output: Bad file descriptor\nstatus 1\n"},
        // No more is kept of IN than a picture needs.
        {"512 MiB without a picture", "truncate -s 512M big; said peak_memory $RLECONV big out.rle; ls -A",
         "rleconv: big: not a picture stream or an image that rleconv reads\nwithin 64 MB\nstatus 1\nbig\n"},
        {"a picture after 512 MiB of zeros",
         "truncate -s 512M big; cat $PIC >> big; said peak_memory $RLECONV big out.rle; show out.rle; ls -A",
         "within 64 MB\nstatus 0\nout.rle: [lines]\nbig\nout.rle\n"},
    });
}

TEST(HardUse, Rlegrab) {
    const std::string usage = usage_line;
    const std::string corner = "$DRAW mode 4 pixel 5 32 3 request $PPID";
    expect_transcripts({
        {"its screen file on a full disk", "said env CGA_SCREEN=full/screen COMSPEC=/bin/true $RLEGRAB pic.rle; ls -A full",
         "CGA_SCREEN: full/screen: No space left on device\nstatus 2\n", true},
        {"its own screen in a full TMPDIR",
         "said env TMPDIR=$PWD/full CGA_SCREEN= COMSPEC=/bin/true $RLEGRAB pic.rle; ls -A full",
         "Cannot start the nested shell: CGA_SCREEN: full/rlegrab-screen-XXXXXX: No space left on device!\n"
         "status 1\n",
         true},
        {"its own screen in a TMPDIR that is not there",
         "said env TMPDIR=/nonexistent CGA_SCREEN= COMSPEC=/bin/true $RLEGRAB pic.rle; ls -A",
         "Cannot start the nested shell: CGA_SCREEN: /nonexistent/rlegrab-screen-XXXXXX: No such file or directory!\n"
         "status 1\n"},
        {"its own screen cut short before a capture",
         "nested_shell ': > \"$CGA_SCREEN\"; kill -USR1 $PPID; sleep 5'\n"
         "said env TMPDIR=$PWD CGA_SCREEN= COMSPEC=../shell $RLEGRAB pic.rle; ls -A",
         "CGA_SCREEN: rlegrab-screen-XXXXXX: the screen file was cut short while in use\nstatus 2\n"},
        // A file size limit reached in the middle of a write: the temporary file goes.
        {"past the file size limit",
         "nested_shell '$DRAW mode 4 checkerboard request $PPID'\n"
         "$DRAW mode 4; (ulimit -f 8; said env COMSPEC=../shell $RLEGRAB pic.rle); ls -A",
         "Picture too detailed, only the top 124 of 192 rows kept!\nWriting file now....File size limit exceeded\n"
         "status 153\n"},
        {"a FILE of 255 bytes", "said env COMSPEC=/bin/true $RLEGRAB $(name 255); ls -A | awk '{ print length($0) }'",
         "No capture was taken; an empty picture was written to " + std::string(255, 'n') + ".\nstatus 0\n255\n"},
        // Help asked for: the usage line, and no shell (which would leave its mark).
        {"--help, -? and /?",
         "nested_shell ': > shell-ran'\n"
         "for a in --help '-?' '/?'; do said env COMSPEC=../shell $RLEGRAB \"$a\"; done; ls -A",
         repeated(usage + "status 0\n", 3)},
        {"without FILE", "said env COMSPEC=/bin/true $RLEGRAB", "Bad file name!\n" + usage + "status 1\n"},
        {"--help after an option is FILE", "said env COMSPEC=/bin/true $RLEGRAB -x 3 --help; ls -A",
         "No capture was taken; an empty picture was written to --help.\nstatus 0\n--help\n"},
        // A shell without a capture: an existing file keeps its picture.
        {"no capture and FILE there", "echo older > pic.rle; said env COMSPEC=/bin/true $RLEGRAB pic.rle; cat pic.rle",
         "No capture was taken; pic.rle was left as it was.\nstatus 0\nolder\n"},
        // The names of a pipe that the system gives lead to no file's name, but reach the pipe;
        // the program's own standard output gets the picture alone, and its words go to
        // standard error.
        {"FILE /dev/stdout, a pipe",
         "nested_shell '" + corner + "'\n"
         "exec 3>&1; { env COMSPEC=../shell $RLEGRAB /dev/stdout </dev/null; echo \"status $?\" >&3; } | cat > out.rle\n"
         "show out.rle; ls -A",
         "Writing file now....end rle generation\nstatus 0\nout.rle: [corner]\nout.rle\n"},
        // A folder removed in the shell: the picture where rlegrab started, or else at home, and
        // never in the place of a file there.
        {"FILE's folder removed in the shell",
         "mkdir shots; nested_shell '" + corner + "; rm -r shots'\n"
         "said env COMSPEC=../shell $RLEGRAB shots/pic.rle; show pic.rle; ls -A",
         "Writing file now....Bad file name! The picture went to pic.rle instead.\nstatus 1\npic.rle: [corner]\n"
         "pic.rle\n"},
        {"FILE's folder removed in the shell, and a file of that name where rlegrab started",
         "mkdir shots; echo older > pic.rle; nested_shell '" + corner + "; rm -r shots'\n"
         "said env COMSPEC=../shell $RLEGRAB shots/pic.rle; show pic.rle .pic.rle.*; ls -A | normal",
         "Writing file now....Bad file name! The picture went to .pic.rle.XXXXXX instead.\nstatus 1\n"
         "pic.rle: older\n.pic.rle.XXXXXX: [corner]\n.pic.rle.XXXXXX\npic.rle\n"},
        {"the folder where rlegrab started removed in the shell",
         "mkdir ../home start; cd start; nested_shell '" + corner + "; cd ..; rm -r start'\n"
         "said env COMSPEC=../../shell CGA_SCREEN=../../screen $RLEGRAB pic.rle; cd ..; show ../home/pic.rle; ls -A",
         "Writing file now....Bad file name! The picture went to ~/pic.rle instead.\nstatus 1\n"
         "../home/pic.rle: [corner]\n"},
    });
}

// Every signal that ends a program by default removes the file that a write had begun; one that
// the program ignores leaves the write to go on.
TEST(HardUse, ASignalThatEndsAWriteRemovesItsTemporaryFile) {
    struct one_case {
        int signal_number;
        bool ignored;
    };
    std::vector<one_case> cases;
    for (int signal_number : ending_signals) cases.push_back({signal_number, false});
    cases.push_back({SIGPIPE, true});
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
