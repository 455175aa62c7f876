#include "capture/capture.hpp"

#include "bios/video.hpp"
#include "format/picture_stream.hpp"
#include "runtime/lifetime.hpp"

namespace {

// The screen as the video BIOS shows it, on a display page.
struct bios_raster {
    uint8_t page;
    pixel_row row_at(int16_t row) const { return pixel_row_at(row); }
    int16_t read(pixel_row on, int16_t column) const { return read_pixel(on, column, page); }
    int16_t read_on_raster(int16_t row, int16_t column) const {
        return read_pixel_on_raster(row, column, page);
    }
    int16_t run_on_raster(int16_t row, int16_t column, int16_t step, int16_t most, bool set,
                          pair_rule_kind rule) const {
        return count_pixels_on_raster(row, column, step, most, set, rule, page);
    }
};

}  // namespace

int16_t sample_pixel(const sampling_settings& settings, int16_t x, int16_t y) {
    return sample_window(bios_raster{0}, settings, x, y);
}

// The loops over a row's pixels have the sampler, the read and the interrupt call inline. Not
// inline itself: inside capture_picture's loop, RLEGRAB's capture loop took a tenth longer.
[[gnu::flatten, gnu::noinline]] INTERRUPT_TIME_CODE encoded_text
encode_screen(const sampling_settings& settings, char* text, char* text_end, uint8_t page) {
    return encode_window(bios_raster{page}, settings, text, text_end);
}

START_UP_CODE void forget_captures(capture_state& state) {
    state.result = {nothing_captured, 0, state.buffer};
    state.kept = {};
}

namespace {

INTERRUPT_TIME_CODE capture_outcome capture_shown(capture_state& state, shown_screen shown) {
    // A screen without a raster, or one whose picture the BIOS cannot read, has none to take,
    // and a press there must not cost the user the capture before it: nothing changes, nothing
    // is counted.
    if (shown.on.rows == 0) return not_kept;
    // A copy, which the text written into the buffer cannot overwrite: the loops then keep the
    // settings where they are, rather than read them again from the state after every write.
    const sampling_settings settings = state.settings;
    char* const buffer_end = state.buffer + capture_buffer_size;
    kept_captures& kept = state.kept;
    // Where the text goes: the buffer from its start, or the room after the last kept text.
    char* start = state.buffer;
    char* end = buffer_end;
    if (kept.most != 0) {
        if (kept.count == kept.most) {
            ++kept.no_number;
            return not_kept;
        }
        // A later text begins after the NUL of the one before, which stays.
        if (kept.count != 0) {
            if (state.result.outcome != whole_picture) {
                ++kept.no_room;
                return not_kept;
            }
            start = state.result.end + 1;
            if (kept.in_buffer != kept.count) end = kept.more.end;
        }
    }
    encoded_text text;
    for (;;) {
        text = start != end ? encode_screen(settings, start, end, shown.page) : encoded_text{start, true, 0};
        // Only the first text may be cut; a later one is kept whole or not at all.
        if (!text.cut || start == state.buffer) break;
        // The first later text that does not fit in the room left in the buffer may fit in the
        // room beyond it.
        if (end != buffer_end || kept.more.start == kept.more.end) {
            ++kept.no_room;
            return not_kept;
        }
        start = kept.more.start;
        end = kept.more.end;
    }
    state.result = {text.cut ? cut_picture : whole_picture, text.rows_kept, text.end};
    if (kept.most != 0) {
        ++kept.count;
        if (end == buffer_end) ++kept.in_buffer;
    }
    return state.result.outcome;
}

}  // namespace

INTERRUPT_TIME_CODE capture_outcome capture_picture(capture_state& state) {
    capture_outcome outcome = capture_shown(state, begin_reading_screen());
    end_reading_screen();
    return outcome;
}
