#include "capture/capture.hpp"

#include "bios/video.hpp"
#include "format/picture_stream.hpp"

namespace {

// One row of the window on the screen, as encode_picture samples it. Whether a picture pixel
// is a pair of screen pixels is part of the type: the loops that read the usual window, one
// screen pixel for each picture pixel, then hold nothing of pairs.
template <bool pairs>
struct screen_row {
    pixel_row on;
    int16_t x_offset;
    int16_t column_scale;
    pair_rule_kind pair_rule;
    // Every column that the row's picture pixels read lies on the raster: then they are read
    // without a test for each.
    bool on_raster;

    // The screen column of the picture column. Those of two picture columns side by side lie the
    // scale apart, in 16 bits.
    int16_t column_of(int16_t x) const { return int16_t(int16_t(x + x_offset) * column_scale); }

    // The sample of the picture pixel whose screen pixel (the first of a pair) is at column;
    // checked when the row does not lie on the raster whole.
    template <bool checked>
    int16_t sample_at(int16_t column) const {
        int16_t first = checked ? read_pixel(on, column) : read_pixel_on_raster(on.row, column);
        if (!pairs) return first;
        // The second pixel is read even when the first decides.
        int16_t second =
            checked ? read_pixel(on, int16_t(column + 1)) : read_pixel_on_raster(on.row, int16_t(column + 1));
        if (pair_rule == both_pixels) return (first != 0 && second != 0) ? 1 : 0;
        return (first != 0 || second != 0) ? 1 : 0;
    }

    int16_t sample(int16_t x) const { return sample_at<true>(column_of(x)); }

    template <bool checked>
    int16_t count(int16_t column, int16_t most, bool set) const {
        unsigned left = unsigned(most);
        if (set) do {
                if (sample_at<checked>(column) == 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        else
            do {
                if (sample_at<checked>(column) != 0) break;
                column = int16_t(column + column_scale);
            } while (--left != 0);
        return int16_t(most - int16_t(left));
    }

    int16_t run(int16_t x, int16_t most, bool set) const {
        return on_raster ? count<false>(column_of(x), most, set) : count<true>(column_of(x), most, set);
    }
};

template <bool pairs>
struct screen_sampler {
    const sampling_settings& settings;
    // The highest screen column that the picture pixels of a row read, counted without the
    // 16-bit wrap: the columns climb from the first by the scale, so when that one lies on a
    // row's raster, they all do. Columns that would wrap, or fall, end past every raster.
    uint32_t last_column;

    explicit screen_sampler(const sampling_settings& s)
        : settings(s),
          last_column(s.column_scale < 0 ? 0xFFFFu
                                         : uint16_t(int16_t(s.x_offset * s.column_scale)) +
                                               uint32_t(picture_columns - 1) * uint16_t(s.column_scale) +
                                               (pairs ? 1u : 0u)) {}

    screen_row<pairs> row(int16_t y) const {
        pixel_row on = pixel_row_at(int16_t(y + settings.y_offset));
        return {on, settings.x_offset, settings.column_scale, settings.pair_rule, last_column < on.columns};
    }
};

}  // namespace

int16_t sample_pixel(const sampling_settings& settings, int16_t x, int16_t y) {
    if (settings.pair_rule == one_pixel) return screen_sampler<false>(settings).row(y).sample(x);
    return screen_sampler<true>(settings).row(y).sample(x);
}

// The loops over a row's pixels have the sampler, the read and the interrupt call inline.
[[gnu::flatten]] encoded_text encode_screen(const sampling_settings& settings, char* text, char* text_end) {
    if (settings.pair_rule == one_pixel)
        return encode_picture(screen_sampler<false>(settings), text, text_end);
    return encode_picture(screen_sampler<true>(settings), text, text_end);
}

void forget_captures(capture_state& state) {
    state.result = {nothing_captured, 0, state.buffer};
    state.kept = {};
}

capture_outcome capture_picture(capture_state& state) {
    // A screen without a raster has no picture, and a press there must not cost the user the
    // capture before it: nothing changes, nothing is counted.
    if (raster_now().rows == 0) return not_kept;
    // A copy, which the text written into the buffer cannot overwrite: the loops then keep the
    // settings where they are, rather than read them again from the state after every write.
    const sampling_settings settings = state.settings;
    char* const buffer_end = state.buffer + capture_buffer_size;
    kept_captures& kept = state.kept;
    char* start = state.buffer;
    if (kept.most != 0) {
        if (kept.count == kept.most) {
            ++kept.no_number;
            return not_kept;
        }
        // A later text begins after the NUL of the one before, which stays.
        if (kept.count != 0) {
            start = state.result.end + 1;
            if (state.result.outcome != whole_picture || start == buffer_end) {
                ++kept.no_room;
                return not_kept;
            }
        }
    }
    // One call, so that the encoder's loops are in the program once.
    encoded_text text = encode_screen(settings, start, buffer_end);
    if (text.cut && start != state.buffer) {
        ++kept.no_room;
        return not_kept;
    }
    state.result = {text.cut ? cut_picture : whole_picture, text.rows_kept, text.end};
    if (kept.most != 0) ++kept.count;
    return state.result.outcome;
}
