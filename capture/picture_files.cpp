// What rlegrab does once its nested shell has ended: the captures written to their picture files,
// and the words that say how it went. After the shell (runtime/lifetime.hpp): on DOS this stays
// in memory while the shell runs, beside the capture buffer, which the captures fill.
#include "capture/picture_files.hpp"

#include <string.h>

#include "capture/capture.hpp"
#include "capture/file_numbers.hpp"
#include "capture/nested_shell.hpp"
#include "capture/output_file.hpp"
#include "format/picture_stream.hpp"
#include "runtime/lifetime.hpp"

namespace {

AFTER_SHELL_CODE void say_number(int16_t value) {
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
AFTER_SHELL_CODE bool write_picture_stream(FILE* file, const char* body) {
    if (fputs(opening_sequence, file) != EOF && fputs(body, file) != EOF) fputs(closing_sequence, file);
    return finish_output_file(file);
}

AFTER_SHELL_CODE void say_if_cut(const capture_result& result) {
    if (result.outcome != cut_picture) return;
    say("Picture too detailed, only the top ");
    say_number(result.rows_kept);
    say(" of ");
    say_number(picture_rows);
    say(" rows kept!\n");
}

AFTER_SHELL_CODE void say_not_kept(int16_t captures, const char* why) {
    if (captures == 0) return;
    say_number(captures);
    say(captures == 1 ? " capture not kept: " : " captures not kept: ");
    say(why);
    say("!\n");
}

// The texts that -n kept, in the order taken, each to the numbered file of its number, from
// first on; true when every one was written. A file that cannot be written is said, and the
// others are written all the same.
AFTER_SHELL_CODE bool write_numbered_files(int16_t first) {
    const kept_captures& kept = rlegrab_capture.kept;
    if (kept.count == 0) say("No capture was taken; no file was written.\n");
    // Only a first capture can be cut, and then it is the only one.
    say_if_cut(rlegrab_capture.result);
    bool all_written = true;
    const char* text = rlegrab_capture.buffer;
    for (int16_t index = 0; index < kept.count; ++index) {
        if (index == kept.in_buffer) text = kept.more.start;
        use_numbered_file(int16_t(first + index));
        FILE* file = begin_output_file();
        bool written = file != nullptr && write_picture_stream(file, text);
        say(written ? "Wrote " : file != nullptr ? "Error writing " : "Cannot write ");
        say(numbered_file_name());
        say(written ? "\n" : "!\n");
        all_written = all_written && written;
        text += strlen(text) + 1;
    }
    say_not_kept(kept.no_room, "the capture buffer was full");
    static_assert(last_file_number == 999, "the messages name the last number");
    say_not_kept(kept.no_number, "no number was left after 999");
    return all_written;
}

}  // namespace

AFTER_SHELL_CODE int write_picture_files(int16_t shell, bool numbered, int16_t first_number) {
    // Without a shell no capture was possible: an existing file keeps its picture.
    if (shell != 0) {
        say("Cannot start the nested shell: ");
        say(shell_failure(shell));
        say("!\n");
        return 1;
    }
    if (numbered) return write_numbered_files(first_number) ? 0 : 1;
    // The empty picture would take the place of a picture: an existing file keeps its own. A
    // missing one gets the empty picture, so that the file is there as asked; and the words say
    // that it is empty, never that a picture was written.
    bool nothing = rlegrab_capture.result.outcome == nothing_captured;
    if (nothing && output_file_exists()) {
        say("No capture was taken; ");
        say(output_file_name());
        say(" was left as it was.\n");
        return 0;
    }

    say_if_cut(rlegrab_capture.result);
    if (!nothing) {
        say("Writing file now....");
        fflush(stdout);
    }
    FILE* file = begin_output_file();
    if (!file) {
        say("Bad file name!\n");
        return 1;
    }
    if (!write_picture_stream(file, rlegrab_capture.buffer)) {
        say("Error writing file!\n");
        return 1;
    }
    // The named place could not take the picture, but another one did.
    if (const char* moved = output_file_moved_to()) {
        say("Bad file name! The picture went to ");
        say(moved);
        say(" instead.\n");
        return 1;
    }
    if (nothing) {
        say("No capture was taken; an empty picture was written to ");
        say(output_file_name());
        say(".\n");
        return 0;
    }
    say("end rle generation\n");
    return 0;
}
