// rlegrab: makes the capture routine the print-screen handler, gives the user a nested shell in
// which every print-screen request captures the screen, and when the shell ends writes the
// last capture to the named file as a picture stream; with -n, every capture, each to a numbered
// file of its own (capture/file_numbers.hpp).
//
//   rlegrab [-n] [-h] [-hw] [-hb] [-x VALUE] [-y VALUE] FILE
//
// --help, -? or /? as the only argument prints the usage line (command_line.hpp), status 0.
//
// Exit status 0 when the file was written, or when no capture was taken: a file that is there
// already then keeps its picture ("No capture was taken; FILE was left as it was."), a missing
// one gets the empty picture ("No capture was taken; an empty picture was written to FILE."); 1
// when it could not be written, and then it says why in one line: "Bad file name!" (checked
// before the shell too, so that no capture is taken for a file that cannot be written; followed
// by the usage line when no name was given), "Error writing file!", or, when no nested shell
// could be started, "Cannot start the nested shell: " and the reason; "rlegrab is already
// running in this shell!" at once, with nothing done, inside the nested shell of another. Only a
// written file replaces an existing one.
//
// With -n the named file itself is never written. The numbers go on from the highest that a file
// of that name has when the program starts, and a numbered file never replaces one. Each file
// that is written, or fails, gets a line of its own, and so do the captures that were not kept:
// those that did not fit whole in the room that the captures before them left in the buffer, and
// those that came when every number up to the last was given. The exit status is 1 when a file
// could not be written.
#include <stdio.h>
#include <string.h>

#include "bios/video.hpp"
#include "capture/capture.hpp"
#include "capture/outcome_beep.hpp"
#include "capture/command_line.hpp"
#include "capture/file_numbers.hpp"
#include "capture/hook.hpp"
#include "capture/nested_shell.hpp"
#include "capture/output_file.hpp"
#include "capture/picture_files.hpp"
#include "capture/upper_memory.hpp"
#include "runtime/lifetime.hpp"

// The program's one capture state. On DOS its buffer lies over the start-up
// (capture/dos/CMakeLists.txt), so it keeps this name, unmangled, for the link to find it.
capture_state rlegrab_capture;

namespace {

// The print-screen handler: the capture, then the beep that tells the user what it came to.
INTERRUPT_TIME_CODE void capture_on_request() { beep_outcome(capture_picture(rlegrab_capture)); }

// The messages before the shell: fixed texts, as after it (picture_files.hpp).
START_UP_CONST const char already_running[] = "rlegrab is already running in this shell!\n";
START_UP_CONST const char every_number_taken[] = "Every number up to 999 is taken!\n";
START_UP_CONST const char bad_name_at_start[] = "Bad file name!\n";

// Everything before the hook: the usage line, the command line, the file or the numbers chosen.
// The program's status when it ends here, -1 when it goes on. Start-up code: on DOS it lies
// where the capture buffer lies once the nested shell runs.
START_UP_CODE int start_rlegrab(int argc, char** argv, bool& numbered, int16_t& first_number) {
    open_screen();
    if (asks_for_usage(argc, argv)) {
        say(usage_line);
        return 0;
    }
    // A second capture program inside the first's shell would capture inside it.
    if (capture_program_running()) {
        say(already_running);
        return 1;
    }
    const char* file_name = read_command_line(argc, argv, rlegrab_capture.settings, numbered);
    forget_captures(rlegrab_capture);
    if (numbered) {
        first_number = choose_numbered_files(file_name);
        if (first_number > last_file_number) {
            say(every_number_taken);
            return 1;
        }
        rlegrab_capture.kept.most = int16_t(last_file_number + 1 - first_number);
    }
    if (numbered ? first_number == 0 : !choose_output_file(file_name)) {
        say(bad_name_at_start);
        if (file_name[0] == 0) say(usage_line);
        return 1;
    }
    return -1;
}

}  // namespace

AFTER_SHELL_CODE int main(int argc, char** argv) {
    bool numbered = false;
    int16_t first_number = 0;
    int status = start_rlegrab(argc, argv, numbered, first_number);
    if (status >= 0) return status;

    // Every capture kept: room beyond the buffer, where there is any, keeps more of them.
    move_into_upper_memory(numbered ? &rlegrab_capture.kept.more : nullptr);
    hook_print_screen(capture_on_request);
    int16_t shell = run_nested_shell();
    // The file gets one whole capture: no request reaches the buffer while it is written.
    unhook_print_screen();
    return write_picture_files(shell, numbered, first_number);
}
