#include "view/terminal_query.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

constexpr int keyboard = 0;  // standard input
constexpr int terminal = 1;  // standard output

// A terminal at hand answers in a few milliseconds, one through ssh in a round trip. Past this,
// the terminal is taken for one that does not answer, and the program goes on.
constexpr long longest_answer_wait_ns = 250'000'000;

constexpr char kitty_question[] = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
constexpr char version_question[] = "\033[>q";
constexpr char attributes_question[] = "\033[c";

enum scanner_state {
    ground,
    escape,
    control_sequence,  // ESC [
    attributes,        // ESC [ ?, then numbers and semicolons until c
    device_string,     // ESC P
    version_mark,      // ESC P >, then |
    version_text,      // then the name until ST
    version_end,       // an ESC in it: ST, when a backslash follows
    application,       // ESC _
    kitty_text,        // ESC _ G, then the answer until ST
    kitty_end,
};

constexpr char escape_character = '\033';

// Keys typed while the view waited, for the program's reads, and while an answer is awaited
// the input that has gone through the scanner.
constexpr size_t typed_room = 4096;

struct asking_state {
    termios user_mode{};
    std::atomic<bool> awaited{false};  // an answer came too late and may still come
    long asked_at = 0;                 // when the last questions went out, in ns
    answer_scanner scanner{};          // where the awaited answer has got to
    terminal_answers late{};           // what the late answers say (not used: the view is drawn)
    char typed[typed_room]{};
    size_t typed_count = 0;
    bool input_replaced = false;
};

constinit asking_state asking;

long monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return long(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool starts_with(const char* text, const char* start) {
    return text && strncmp(text, start, strlen(start)) == 0;
}

// The program may read the terminal and set its modes now: it is in the terminal's foreground,
// or the terminal is not its controlling terminal at all. (In the background, either would stop
// it.)
bool in_foreground() {
    pid_t foreground = tcgetpgrp(keyboard);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// Standard input is the terminal that the view draws on, and the program may read it now.
bool terminal_can_be_asked() {
    struct stat input, output;
    if (!isatty(keyboard) || fstat(keyboard, &input) != 0 || fstat(terminal, &output) != 0) return false;
    return input.st_rdev == output.st_rdev && in_foreground();
}

// The mode of the asking: bytes as they come, none echoed; signals still from their keys.
termios asking_mode(const termios& user) {
    termios mode = user;
    mode.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The mode as the program had it, but not echoing: while an answer is awaited.
void set_echo(bool on) {
    termios mode;
    if (!in_foreground() || tcgetattr(keyboard, &mode) != 0) return;
    tcflag_t echoes = ECHO | ECHONL;
    mode.c_lflag = tcflag_t((mode.c_lflag & ~echoes) | (on ? asking.user_mode.c_lflag & echoes : 0));
    tcsetattr(keyboard, TCSANOW, &mode);
}

// The bytes passed by the scanner, kept for the program; those beyond the room are lost.
void keep_typed(const char* bytes, int count) {
    size_t room = typed_room - asking.typed_count;
    size_t kept = size_t(count) < room ? size_t(count) : room;
    memcpy(asking.typed + asking.typed_count, bytes, kept);
    asking.typed_count += kept;
}

// Reads the input through the scanner until the device attributes have come or the deadline
// has passed (at the deadline, what is there is still read). True when they have come. The keys
// typed meanwhile are kept for the program when keep_keys is set, else dropped.
bool read_answers(answer_scanner* scanner, terminal_answers* answers, long deadline, bool keep_keys) {
    for (;;) {
        long remaining = deadline - monotonic_ns();
        pollfd ready = {keyboard, POLLIN, 0};
        int count = poll(&ready, 1, remaining > 0 ? int((remaining + 999'999) / 1'000'000) : 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || !(ready.revents & POLLIN)) return false;
        // Never more than the kept keys have room for: the rest waits in the terminal.
        char bytes[1024];
        size_t room = keep_keys ? typed_room - asking.typed_count : sizeof bytes + answer_room;
        if (room <= size_t(answer_room)) return false;
        size_t wanted = room - answer_room < sizeof bytes ? room - answer_room : sizeof bytes;
        ssize_t got = read(keyboard, bytes, wanted);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        bool done = false;
        char pass[answer_room];
        int passed = 0;
        for (ssize_t i = 0; i < got; ++i) {
            // What comes after the answers is typed keys, whatever it looks like.
            if (done) {
                if (keep_keys) keep_typed(bytes + i, 1);
                continue;
            }
            passed = 0;
            done = scan_answer_byte(scanner, bytes[i], pass, &passed, answers);
            if (keep_keys) keep_typed(pass, passed);
        }
        if (done) return true;
    }
}

// One round of questions: true when the device attributes came in time.
bool ask(const std::string& questions, terminal_answers* answers) {
    memset(answers, 0, sizeof *answers);
    reset_answer_scanner(&asking.scanner);
    asking.asked_at = monotonic_ns();
    if (!write_to_terminal(questions.data(), questions.size())) return false;
    return read_answers(&asking.scanner, answers, asking.asked_at + longest_answer_wait_ns, true);
}

enum class passthrough { allowed, refused, unknown };

// tmux's answer, from its own client, to whether the pane passes sequences on.
passthrough tmux_passthrough_option(char** environment) {
    const char* server = environment_value(environment, "TMUX");
    const char* pane = environment_value(environment, "TMUX_PANE");
    if (!server || !*server || !pane || !*pane) return passthrough::unknown;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return passthrough::unknown;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, output[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    char program[] = "tmux", command[] = "display-message", print[] = "-p", target[] = "-t";
    char format[] = "#{allow-passthrough}";
    char* arguments[] = {program, command, print, target, const_cast<char*>(pane), format, nullptr};
    pid_t child;
    int error = posix_spawnp(&child, program, &files, &attributes, arguments, environment);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    close(output[1]);
    if (error != 0) {
        close(output[0]);
        return passthrough::unknown;
    }
    char said[16];
    size_t length = 0;
    bool ended = false;
    long deadline = monotonic_ns() + longest_answer_wait_ns;
    for (;;) {
        long remaining = deadline - monotonic_ns();
        pollfd ready = {output[0], POLLIN, 0};
        int count = poll(&ready, 1, remaining > 0 ? int((remaining + 999'999) / 1'000'000) : 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        ssize_t got = read(output[0], said + length, sizeof said - 1 - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        length += size_t(got);
        if (length == sizeof said - 1) break;
    }
    close(output[0]);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return passthrough::unknown;
    said[length] = '\0';
    said[strcspn(said, "\n")] = '\0';
    // A flag in tmux 3.3 ("1" or "0"), a choice later ("on", "all" or "off"); no such option
    // before 3.3, whose tmux always passes sequences on.
    if (strcmp(said, "0") == 0 || strcmp(said, "off") == 0) return passthrough::refused;
    if (!*said || strcmp(said, "1") == 0 || strcmp(said, "on") == 0 || strcmp(said, "all") == 0)
        return passthrough::allowed;
    return passthrough::unknown;
}

// The stream that standard input is once the view holds typed keys for the program, or awaits
// an answer: the kept keys first, then the terminal, with a late answer taken out.
ssize_t input_read(void*, char* buffer, size_t size) {
    for (;;) {
        if (asking.typed_count > 0) {
            size_t given = asking.typed_count < size ? asking.typed_count : size;
            memcpy(buffer, asking.typed, given);
            memmove(asking.typed, asking.typed + given, asking.typed_count - given);
            asking.typed_count -= given;
            return ssize_t(given);
        }
        if (!asking.awaited) return read(keyboard, buffer, size);
        char bytes[1024];
        ssize_t got = read(keyboard, bytes, sizeof bytes);
        if (got < 0) return got;
        char pass[answer_room];
        int passed = 0;
        if (got == 0) {
            // The input has ended: what was held was no answer.
            release_held_answer(&asking.scanner, pass, &passed);
            keep_typed(pass, passed);
            if (asking.typed_count == 0) return 0;
            continue;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (!asking.awaited) {
                keep_typed(bytes + i, 1);
                continue;
            }
            passed = 0;
            bool done = scan_answer_byte(&asking.scanner, bytes[i], pass, &passed, &asking.late);
            keep_typed(pass, passed);
            if (done) {
                asking.awaited = false;
                set_echo(true);
            }
        }
    }
}

// From now on the program reads standard input through the view. Bytes that the stream it had
// has read ahead come first: they were typed before any of the view's.
void replace_input() {
    if (asking.input_replaced) return;
    cookie_io_functions_t io = {input_read, nullptr, nullptr, nullptr};
    FILE* through_view = fopencookie(nullptr, "r", io);
    if (!through_view) return;
    size_t ahead = size_t(stdin->_IO_read_end - stdin->_IO_read_ptr);
    if (ahead > 0 && ahead <= typed_room - asking.typed_count) {
        memmove(asking.typed + ahead, asking.typed, asking.typed_count);
        memcpy(asking.typed, stdin->_IO_read_ptr, ahead);
        asking.typed_count += ahead;
        stdin->_IO_read_ptr = stdin->_IO_read_end;
    }
    stdin = through_view;
    asking.input_replaced = true;
}

// Keys wait to be read: with the line editing on, whole lines.
bool keys_wait() {
    int waiting = 0;
    return ioctl(keyboard, FIONREAD, &waiting) != 0 || waiting > 0;
}

}  // namespace

terminal_report ask_terminal(char** environment) {
    terminal_report report{};
    if (!terminal_can_be_asked() || tcgetattr(keyboard, &asking.user_mode) != 0) return report;
    // Lines typed ahead are looked for before the line editing goes off: a change of it makes
    // one line of everything that waits.
    if (keys_wait()) return report;
    termios mode = asking_mode(asking.user_mode);
    if (tcsetattr(keyboard, TCSANOW, &mode) != 0) return report;
    // With the line's editing off, a line being typed counts too.
    if (keys_wait()) {
        tcsetattr(keyboard, TCSANOW, &asking.user_mode);
        return report;
    }
    report.asked = true;
    // tmux and screen take an application string for a title, and the Linux console shows it.
    const char* name = environment_value(environment, "TERM");
    bool multiplexer =
        environment_value(environment, "TMUX") || starts_with(name, "screen") || starts_with(name, "tmux");
    std::string all_questions = std::string(kitty_question) + version_question + attributes_question;
    bool answered =
        ask(multiplexer || starts_with(name, "linux") ? std::string(version_question) + attributes_question
                                                      : all_questions,
            &report.terminal);
    // A tmux that draws sixels itself says so, and gets them.
    if (answered && is_tmux(report.terminal) && !report.terminal.sixels &&
        tmux_passthrough_option(environment) != passthrough::refused) {
        answered = ask(tmux_passthrough(all_questions), &report.outside);
        report.through_tmux = answered;
    }
    if (answered) {
        tcsetattr(keyboard, TCSANOW, &asking.user_mode);
    } else {
        asking.awaited = true;
        tcsetattr(keyboard, TCSANOW, &asking.user_mode);
        set_echo(false);
    }
    if (asking.typed_count > 0 || asking.awaited) replace_input();
    return report;
}

void give_input_back() {
    if (!asking.awaited || !in_foreground()) return;
    termios before;
    if (tcgetattr(keyboard, &before) != 0) return;
    // Lines typed ahead are the user's, for the shell: they are left as they are, and an answer
    // that comes after them goes to the shell too. Otherwise what is there is read, and the
    // answer waited for up to twice the wait after the question; a line being typed meanwhile
    // is lost with it.
    if (!keys_wait()) {
        termios mode = asking_mode(before);
        tcsetattr(keyboard, TCSANOW, &mode);
        // A scanner of its own, and no keys kept: at a signal's end, the program's thread may be
        // reading at the same time. Whatever of the answer either of them reads goes no further.
        answer_scanner scanner;
        reset_answer_scanner(&scanner);
        terminal_answers answers{};
        read_answers(&scanner, &answers, asking.asked_at + 2 * longest_answer_wait_ns, false);
        tcsetattr(keyboard, TCSANOW, &before);
    }
    asking.awaited = false;
    set_echo(true);
}

void give_input_back_at_once() {
    if (asking.awaited && in_foreground()) tcsetattr(keyboard, TCSANOW, &asking.user_mode);
}

void take_input_again() {
    if (asking.awaited) set_echo(false);
}

bool is_tmux(const terminal_answers& answers) { return starts_with(answers.version, "tmux "); }

bool write_to_terminal(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t done = write(terminal, bytes, size);
        if (done > 0) {
            bytes += done;
            size -= size_t(done);
        } else if (done < 0 && errno == EAGAIN) {
            pollfd ready = {terminal, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (!(done < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

const char* environment_value(char** environment, const char* name) {
    size_t length = strlen(name);
    for (char** entry = environment; entry && *entry; ++entry)
        if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
    return nullptr;
}

std::string tmux_passthrough(const std::string& sequences) {
    std::string wrapped = "\033Ptmux;";
    for (char c : sequences) {
        if (c == escape_character) wrapped += escape_character;
        wrapped += c;
    }
    return wrapped + "\033\\";
}

void reset_answer_scanner(answer_scanner* scanner) {
    scanner->held_count = 0;
    scanner->state = ground;
}

void release_held_answer(answer_scanner* scanner, char* pass, int* pass_count) {
    memcpy(pass + *pass_count, scanner->held, size_t(scanner->held_count));
    *pass_count += scanner->held_count;
    reset_answer_scanner(scanner);
}

namespace {

// The numbers of the device attributes after the first (the terminal's class): 4 is sixels.
bool attributes_name_sixels(const char* held, int count) {
    int number = 0, index = 0;
    bool found = false;
    for (int i = 3; i < count; ++i) {  // after ESC [ ?
        if (held[i] >= '0' && held[i] <= '9') {
            number = number < 10000 ? number * 10 + (held[i] - '0') : number;
        } else {
            if (index > 0 && number == 4) found = true;
            number = 0;
            ++index;
        }
    }
    return found;
}

// The answer of ESC _ G: the key=value pairs, then after a semicolon OK or an error.
bool kitty_said_ok(const char* held, int count) {
    const char* text = static_cast<const char*>(memchr(held, ';', size_t(count)));
    return text && held + count - (text + 1) == 2 && text[1] == 'O' && text[2] == 'K';
}

}  // namespace

bool scan_answer_byte(answer_scanner* scanner, char byte, char* pass, int* pass_count,
                      terminal_answers* answers) {
    int next = -1;  // the state that the byte leads to, when it goes on with an answer
    bool printable = byte >= ' ' && byte <= '~';
    switch (scanner->state) {
        case ground:
            break;
        case escape:
            next = byte == '['   ? control_sequence
                   : byte == 'P' ? device_string
                   : byte == '_' ? application
                                 : -1;
            break;
        case control_sequence:
            next = byte == '?' ? attributes : -1;
            break;
        case attributes:
            next = (byte >= '0' && byte <= '9') || byte == ';' || byte == 'c' ? attributes : -1;
            break;
        case device_string:
            next = byte == '>' ? version_mark : -1;
            break;
        case version_mark:
            next = byte == '|' ? version_text : -1;
            break;
        case version_text:
            next = byte == escape_character ? version_end : printable ? version_text : -1;
            break;
        case version_end:
            next = byte == '\\' ? version_end : -1;
            break;
        case application:
            next = byte == 'G' ? kitty_text : -1;
            break;
        case kitty_text:
            next = byte == escape_character ? kitty_end : printable ? kitty_text : -1;
            break;
        case kitty_end:
            next = byte == '\\' ? kitty_end : -1;
            break;
    }
    if (next < 0 || scanner->held_count == answer_room - 1) {
        // No answer (or none that is held any longer): what was held goes on as it came, and
        // this byte either starts another sequence or goes on too.
        release_held_answer(scanner, pass, pass_count);
        if (byte == escape_character) {
            scanner->held[scanner->held_count++] = byte;
            scanner->state = escape;
        } else {
            pass[(*pass_count)++] = byte;
        }
        return false;
    }
    scanner->held[scanner->held_count++] = byte;
    scanner->state = next;
    const char* held = scanner->held;
    int count = scanner->held_count;
    if (next == attributes && byte == 'c') {
        answers->attributes = true;
        answers->sixels = attributes_name_sixels(held, count - 1);
        reset_answer_scanner(scanner);
        return true;
    }
    if (next == version_end && byte == '\\') {
        // ESC P > | and the name, then ESC \.
        int length =
            count - 6 < int(sizeof answers->version) - 1 ? count - 6 : int(sizeof answers->version) - 1;
        memcpy(answers->version, held + 4, size_t(length));
        answers->version[length] = '\0';
        reset_answer_scanner(scanner);
    } else if (next == kitty_end && byte == '\\') {
        answers->kitty_images = kitty_said_ok(held + 3, count - 5);  // between ESC _ G and ESC backslash
        reset_answer_scanner(scanner);
    }
    return false;
}
