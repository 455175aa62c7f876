// rlegrab: makes the capture routine the print-screen handler, gives the user a nested shell in
// which every print-screen request captures the screen, and when the shell ends writes the
// last capture to the named file as a picture stream.
//
//   rlegrab [-h] [-hw] [-hb] [-x VALUE] [-y VALUE] FILE
//
// Exit status 0 when the file was written; 1 when it could not be, and then it says why in one
// line: "Bad file name!" (checked before the shell too, so that no capture is taken for a file
// that cannot be written), "Error writing file!", or, when no nested shell could be started,
// "Cannot start the nested shell: " and the reason. Only a written file replaces an existing
// one.
#include <stdio.h>

#include "capture/capture.hpp"
#include "capture/command_line.hpp"
#include "capture/hook.hpp"
#include "capture/output_file.hpp"
#include "format/picture_stream.hpp"

// The program's one capture state. On DOS its buffer lies over the start-up
// (capture/dos/CMakeLists.txt), so it keeps this name, unmangled, for the link to find it.
capture_state rlegrab_capture;

namespace {

// The print-screen handler.
void capture_on_request() { capture_picture(rlegrab_capture); }

constexpr uint16_t handler_stack_size = 1024;

// The messages are fixed texts and two numbers: fputs does, and the program needs no printf.
void say(const char* text) { fputs(text, stdout); }

void say_number(int16_t value) {
    char digits[7];
    char* at = digits + sizeof digits;
    *--at = '\0';
    uint16_t left = uint16_t(value);
    do {
        *--at = char('0' + left % 10);
        left = uint16_t(left / 10);
    } while (left != 0);
    say(at);
}

// The opening sequence, the body up to its NUL and the closing sequence, put in the file's place;
// false when any write, the close or the replacing fails, as on a full disk. A failed write
// stays with the stream, and the file is not replaced.
bool write_picture_stream(FILE* file) {
    if (fputs(opening_sequence, file) != EOF && fputs(rlegrab_capture.buffer, file) != EOF)
        fputs(closing_sequence, file);
    return finish_output_file(file);
}

}  // namespace

int main(int argc, char** argv) {
    const char* file_name = read_command_line(argc, argv, rlegrab_capture.settings);
    forget_captures(rlegrab_capture);
    if (!choose_output_file(file_name)) {
        say("Bad file name!\n");
        return 1;
    }

    install_interrupt_handler(capture_on_request, handler_stack_size, print_screen_vector);
    int16_t shell = run_command(nested_shell_command);
    // The file gets one whole capture: no request reaches the buffer while it is written.
    remove_interrupt_handler(print_screen_vector);
    // Without a shell no capture was possible: an existing file keeps its picture.
    if (shell != 0) {
        say("Cannot start the nested shell: ");
        say(shell_failure(shell));
        say("!\n");
        return 1;
    }

    const capture_result& result = rlegrab_capture.result;
    if (result.outcome == cut_picture) {
        say("Picture too detailed, only the top ");
        say_number(result.rows_kept);
        say(" of ");
        say_number(picture_rows);
        say(" rows kept!\n");
    }
    say("Writing file now....");
    fflush(stdout);
    FILE* file = begin_output_file();
    if (!file) {
        say("Bad file name!\n");
        return 1;
    }
    if (!write_picture_stream(file)) {
        say("Error writing file!\n");
        return 1;
    }
    say("end rle generation\n");
    return 0;
}
