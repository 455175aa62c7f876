// rlegrab: makes the capture routine the print-screen handler, gives the user a nested shell in
// which every print-screen request captures the screen, and when the shell ends writes the
// last capture to the named file as a picture stream.
//
//   rlegrab [-h] [-hw] [-hb] [-x VALUE] [-y VALUE] FILE
//
// Exit status 0 when the file was written; 1 when it could not be, and then it says why in one
// line: "Bad file name!" (checked before the shell too, so that no capture is taken for a file
// that cannot be written) or "Error writing file!".
#include <stdio.h>

#include "capture/capture.hpp"
#include "capture/command_line.hpp"
#include "capture/hook.hpp"
#include "format/picture_stream.hpp"

namespace {

constexpr uint16_t handler_stack_size = 1024;

// Whether the file can be written, leaving an existing file as it is: an existing one is opened
// for update, which keeps its contents, and a missing one is made and removed again. The make
// is exclusive, so a file that exists but cannot be opened for update (write-only, say) is never
// cut to length 0 by the check.
bool can_write(const char* name) {
    FILE* file = fopen(name, "rb+");
    if (file) {
        fclose(file);
        return true;
    }
    file = fopen(name, "wbx");
    if (!file) return false;
    fclose(file);
    remove(name);
    return true;
}

// The opening sequence, the body up to its NUL and the closing sequence; false when any write
// or the close fails, as on a full disk.
bool write_picture_stream(FILE* file) {
    bool written = fputs(opening_sequence, file) != EOF && fputs(capture_buffer, file) != EOF &&
                   fputs(closing_sequence, file) != EOF;
    if (fclose(file) == EOF) written = false;
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file_name = read_command_line(argc, argv);
    if (!can_write(file_name)) {
        printf("Bad file name!\n");
        return 1;
    }

    install_interrupt_handler(capture_picture, handler_stack_size, print_screen_vector);
    run_command("command");
    // The file gets one whole capture: no request reaches the buffer while it is written.
    remove_interrupt_handler(print_screen_vector);

    if (capture_was_cut)
        printf("Picture too detailed, only the top %d of %d rows kept!\n", int(capture_rows_kept),
               int(picture_rows));
    printf("Writing file now....");
    fflush(stdout);
    FILE* file = fopen(file_name, "wb");
    if (!file) {
        printf("Bad file name!\n");
        return 1;
    }
    if (!write_picture_stream(file)) {
        printf("Error writing file!\n");
        return 1;
    }
    printf("end rle generation\n");
    return 0;
}
