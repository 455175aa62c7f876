// The print-screen hook (SIGUSR1) and the nested shell, in this process.
#include "capture/hook.hpp"
#include "capture/nested_shell.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bios/host/adapter_model.hpp"
#include "tests/host/files.hpp"

namespace {

volatile sig_atomic_t runs = 0;
volatile sig_atomic_t depth = 0;
volatile sig_atomic_t deepest = 0;
volatile sig_atomic_t on_alternate_stack = 0;
volatile size_t stack_size_seen = 0;
volatile sig_atomic_t local_inside_stack = 0;
volatile sig_atomic_t request_again = 0;

void counting_handler() {
    depth = depth + 1;
    if (depth > deepest) deepest = depth;
    runs = runs + 1;
    stack_t stack;
    sigaltstack(nullptr, &stack);
    on_alternate_stack = (stack.ss_flags & SS_ONSTACK) != 0;
    stack_size_seen = stack.ss_size;
    char local;
    const char* base = static_cast<const char*>(stack.ss_sp);
    local_inside_stack = &local >= base && &local < base + stack.ss_size;
    if (request_again) {
        request_again = 0;
        raise(SIGUSR1);  // held until this run has returned
    }
    depth = depth - 1;
}

void reset_counts() {
    runs = 0;
    depth = 0;
    deepest = 0;
    on_alternate_stack = 0;
    local_inside_stack = 0;
    request_again = 0;
    stack_size_seen = 0;
}

volatile sig_atomic_t previous_runs = 0;
void previous_handler(int) { previous_runs = previous_runs + 1; }

// Puts SIGUSR1 back as the test process had it, dropping a request left held.
void settle_request_signal() {
    signal(SIGUSR1, SIG_IGN);
    sigset_t request;
    sigemptyset(&request);
    sigaddset(&request, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &request, nullptr);
    signal(SIGUSR1, SIG_DFL);
}

}  // namespace

TEST(Hook, RequestRunsTheHandlerOnItsOwnStack) {
    reset_counts();
    hook_print_screen(counting_handler);
    raise(SIGUSR1);
    unhook_print_screen();
    settle_request_signal();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(on_alternate_stack);
    EXPECT_TRUE(local_inside_stack);
    long platform_minimum = SIGSTKSZ;
    EXPECT_GE(long(stack_size_seen), platform_minimum);
}

TEST(Hook, RequestDuringACaptureIsHeldNotNested) {
    reset_counts();
    request_again = 1;
    hook_print_screen(counting_handler);
    raise(SIGUSR1);
    unhook_print_screen();
    settle_request_signal();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(deepest, 1);
}

TEST(Hook, RemovalPutsBackWhatWasThereAndHoldsLaterRequests) {
    reset_counts();
    previous_runs = 0;
    struct sigaction previous;
    memset(&previous, 0, sizeof previous);
    previous.sa_handler = previous_handler;
    sigemptyset(&previous.sa_mask);
    sigaction(SIGUSR1, &previous, nullptr);
    stack_t stack_before;
    sigaltstack(nullptr, &stack_before);

    hook_print_screen(counting_handler);
    unhook_print_screen();

    struct sigaction now;
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, previous_handler);
    stack_t stack_now;
    sigaltstack(nullptr, &stack_now);
    EXPECT_EQ(stack_now.ss_sp, stack_before.ss_sp);
    EXPECT_EQ(stack_now.ss_size, stack_before.ss_size);
    EXPECT_EQ(stack_now.ss_flags, stack_before.ss_flags);

    // Neither a capture nor the previous handler: the request waits for the end of the program.
    raise(SIGUSR1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(previous_runs, 0);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGUSR1));
    settle_request_signal();
}

namespace {

// The environment around one call of run_command: COMSPEC (and its look-alikes) as a case sets
// them, SHELL naming a recording script, a screen file in CGA_SCREEN, and no terminal on
// standard input; all put back afterwards.
class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < variable_count; ++i) {
            const char* value = getenv(names[i]);
            saved[i] = value ? std::string(value) : std::string("\x01");
            unsetenv(names[i]);
        }
        setenv("RECORD", (dir / "record").c_str(), 1);
        setenv("SHELL", (dir / "login-shell").c_str(), 1);
        setenv("CGA_SCREEN", (dir / "screen").c_str(), 1);
        saved_input = dup(0);
        int no_terminal = open("/dev/null", O_RDONLY);
        dup2(no_terminal, 0);
        close(no_terminal);
        // Write their arguments, one a line, where RECORD says; the first ends with an exit code
        // of its own, which run_command does not report.
        const std::string record = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$RECORD\"\n";
        write_script(dir / "interpreter", record + "exit 3\n");
        mkdir((dir / "bin").c_str(), 0755);
        write_script(dir / "bin/sh", record);
        write_script(dir / "login-shell", record);
        write_file(dir / "not-executable", "#!/bin/sh\n");
    }
    void TearDown() override {
        dup2(saved_input, 0);
        close(saved_input);
        for (int i = 0; i < variable_count; ++i) {
            if (saved[i] == "\x01")
                unsetenv(names[i]);
            else
                setenv(names[i], saved[i].c_str(), 1);
        }
        unsetenv("RECORD");
    }

    static constexpr int variable_count = 7;
    static constexpr const char* names[variable_count] = {"COMSPEC", "comspec",    "Comspec", "COMSPECX",
                                                          "SHELL",   "CGA_SCREEN", "TMPDIR"};
    std::string saved[variable_count];
    int saved_input = -1;
    temp_dir dir;
};

}  // namespace

TEST_F(RunCommand, FindsTheInterpreterByItsExactNameAndPassesTheCommand) {
    struct {
        const char* name;  // the variable set, or nullptr for none
        std::string value;
        const char* command;  // nullptr: the nested shell
        int result;
        const char* record;   // what the interpreter received, or nullptr when nothing ran
        std::string failure;  // shell_failure for a result other than 0
    } cases[] = {
        // Without COMSPEC, SHELL's shell, with no arguments: it reads standard input, no terminal.
        {nullptr, "", nullptr, 0, "", ""},
        {"comspec", dir / "interpreter", nullptr, 0, "", ""},
        {"Comspec", dir / "interpreter", nullptr, 0, "", ""},
        {"COMSPECX", dir / "interpreter", nullptr, 0, "", ""},
        // The nested shell is the interpreter alone, POSIX shell or not (-i only on a terminal);
        // another command goes with -c to a POSIX shell and with /C to anything else.
        {"COMSPEC", dir / "interpreter", nullptr, 0, "", ""},
        {"COMSPEC", dir / "interpreter", "echo hello", 0, "/C\necho hello\n", ""},
        {"COMSPEC", dir / "bin/sh", nullptr, 0, "", ""},
        {"COMSPEC", dir / "bin/sh", "echo hello", 0, "-c\necho hello\n", ""},
        {nullptr, "", "echo hello", 0, "-c\necho hello\n", ""},
        {"COMSPEC", dir / "missing", nullptr, ENOENT, nullptr,
         dir / "missing: No such file or directory"},
        {"COMSPEC", dir / "not-executable", nullptr, EACCES, nullptr,
         dir / "not-executable: Permission denied"},
        {"COMSPEC", "", nullptr, ENOENT, nullptr, ": No such file or directory"},
    };
    for (auto& c : cases) {
        std::string label = std::string(c.name ? c.name : "no COMSPEC") + "=" + c.value + " " +
                            (c.command ? c.command : "(the nested shell)");
        unlink((dir / "record").c_str());
        if (c.name) setenv(c.name, c.value.c_str(), 1);
        int16_t result = c.command ? run_command(c.command) : run_nested_shell();
        EXPECT_EQ(result, c.result) << label;
        if (result != 0) {
            EXPECT_EQ(shell_failure(result), c.failure) << label;
        }
        if (c.name) unsetenv(c.name);
        if (c.record)
            EXPECT_EQ(read_file(dir / "record"), c.record) << label;
        else
            EXPECT_FALSE(exists(dir / "record")) << label;
    }
}

TEST_F(RunCommand, WithoutAScreenFileTheInterpreterSharesOneThatGoesWhenItEnds) {
    unsetenv("CGA_SCREEN");
    setenv("TMPDIR", dir.path().c_str(), 1);
    // The interpreter draws on the screen that CGA_SCREEN names; this process's model sees it.
    write_script(dir / "draws", "printf '%s\\n' \"$CGA_SCREEN\" > \"$RECORD\"\n" +
                                    std::string(CGA_DRAW_PROGRAM) + " mode 4 pixel 7 9 3\n");
    setenv("COMSPEC", (dir / "draws").c_str(), 1);
    EXPECT_EQ(run_nested_shell(), 0);
    std::string screen = read_file(dir / "record");
    EXPECT_EQ(screen.rfind(dir / "rlegrab-screen-", 0), 0u) << screen;
    EXPECT_FALSE(exists(screen.substr(0, screen.size() - 1))) << "the screen file is still there";
    EXPECT_EQ(getenv("CGA_SCREEN"), nullptr);
    EXPECT_EQ(adapter_pixel(adapter_screen(), 7, 9), 3);

    // Where no screen file can be made, nothing starts.
    setenv("TMPDIR", (dir / "missing").c_str(), 1);
    unlink((dir / "record").c_str());
    int16_t result = run_nested_shell();
    EXPECT_EQ(result, ENOENT);
    EXPECT_EQ(std::string(shell_failure(result)).rfind("CGA_SCREEN: " + dir / "missing/rlegrab-screen-", 0), 0u)
        << shell_failure(result);
    EXPECT_FALSE(exists(dir / "record"));
    adapter_use_process_memory();
}

TEST_F(RunCommand, WaitsThroughRequestsUntilTheInterpreterEnds) {
    reset_counts();
    hook_print_screen(counting_handler);
    write_script(dir / "requests", std::string(CGA_DRAW_PROGRAM) +
                                       " request $PPID request $PPID\n"
                                       "echo done > \"$RECORD\"\n");
    setenv("COMSPEC", (dir / "requests").c_str(), 1);
    EXPECT_EQ(run_nested_shell(), 0);
    unhook_print_screen();
    settle_request_signal();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(read_file(dir / "record"), "done\n");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "the interpreter was not waited for";
}

TEST_F(RunCommand, InterruptKeysReachTheShellNotTheWaitingProgram) {
    struct sigaction before;
    sigaction(SIGINT, nullptr, &before);
    // The interrupt sent to the waiting program is ignored; the one the interpreter sends
    // itself ends it, as the key would.
    write_script(dir / "interrupts",
                 "kill -INT $PPID\nkill -QUIT $PPID\nkill -INT $$\necho survived > \"$RECORD\"\n");
    setenv("COMSPEC", (dir / "interrupts").c_str(), 1);
    EXPECT_EQ(run_nested_shell(), 0);
    EXPECT_FALSE(exists(dir / "record"));
    struct sigaction after;
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
