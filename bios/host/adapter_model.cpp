#include "bios/host/adapter_model.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char screen_magic[8] = "CGASCRN";

void initialise(adapter_state* state) {
    memset(state, 0, sizeof *state);
    memcpy(state->magic, screen_magic, sizeof screen_magic);
    state->layout_version = adapter_layout_version;
    state->mode = 3;
}

// Made a screen when the program starts, in place: the record is too large for a copy on the
// stack.
adapter_state process_state;
const bool process_state_made = (initialise(&process_state), true);

adapter_state* current = &process_state;
adapter_state* mapped = nullptr;
adapter_presenter presenter = nullptr;

// The end of a program whose screen file another program cuts short: the file's pages are gone,
// and the next touch of them raises SIGBUS. The line is made when the file is attached, so that
// the handler only writes it.
char lost_screen_line[PATH_MAX + 96];
size_t lost_screen_line_length = 0;
void (*give_back_on_loss)() = nullptr;

extern "C" void on_bus_error(int signal_number, siginfo_t* info, void*) {
    const char* address = static_cast<const char*>(info->si_addr);
    const char* start = reinterpret_cast<const char*>(mapped);
    if (info->si_code > 0 && start && address >= start && address < start + adapter_file_size) {
        if (give_back_on_loss) give_back_on_loss();
        ssize_t ignored = write(STDERR_FILENO, lost_screen_line, lost_screen_line_length);
        (void)ignored;
        _exit(2);
    }
    // Not the screen's: the default end. A fault comes again on return; a sent signal is raised.
    signal(signal_number, SIG_DFL);
    if (info->si_code <= 0) raise(signal_number);
}

void catch_lost_screen(const char* path) {
    snprintf(lost_screen_line, sizeof lost_screen_line,
             "CGA_SCREEN: %s: the screen file was cut short while in use\n", path);
    lost_screen_line_length = strlen(lost_screen_line);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = on_bus_error;
    // On the print-screen request's own stack, too, when the capture touches the lost pages.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

void unmap() {
    if (mapped) munmap(mapped, adapter_file_size);
    mapped = nullptr;
}

bool is_cga_mode(uint8_t mode) { return mode >= 4 && mode <= 6; }

int bits_per_pixel(uint8_t mode) { return mode == 6 ? 1 : 2; }

// Byte offset and shift of a pixel of a CGA mode inside the raster, in the adapter's
// interleaved layout.
void locate(uint8_t mode, uint16_t row, uint16_t column, int* offset, int* shift) {
    int bits = bits_per_pixel(mode);
    int per_byte = 8 / bits;
    *offset = (row & 1) * 0x2000 + (row >> 1) * 80 + column / per_byte;
    *shift = 8 - bits - (column % per_byte) * bits;
}

bool inside(uint8_t mode, uint16_t row, uint16_t column) {
    raster on = raster_of(mode);
    return row < on.rows && column < on.columns;
}

// The byte of a pixel in the store of the EGA, VGA and MCGA modes.
size_t store_index(uint8_t mode, uint16_t row, uint16_t column) {
    return size_t(row) * raster_of(mode).columns + column;
}

void write_pixel(adapter_state* state, uint16_t row, uint16_t column, uint8_t colour) {
    if (!inside(state->mode, row, column)) return;
    state->changes++;
    if (!is_cga_mode(state->mode)) {
        uint8_t* cell = &state->pixels[store_index(state->mode, row, column)];
        if (state->mode == 0x13)
            *cell = colour;
        else
            *cell = (colour & 0x80) ? uint8_t((*cell ^ colour) & 0x0F) : uint8_t(colour & 0x0F);
        return;
    }
    int offset, shift;
    locate(state->mode, row, column, &offset, &shift);
    uint8_t mask = uint8_t(((1 << bits_per_pixel(state->mode)) - 1) << shift);
    uint8_t bits = uint8_t((colour << shift) & mask);
    uint8_t* cell = &state->memory[offset];
    *cell = (colour & 0x80) ? uint8_t(*cell ^ bits) : uint8_t((*cell & ~mask) | bits);
}

void set_mode(adapter_state* state, uint8_t al) {
    state->mode = al & 0x7F;
    memset(state->cursor_row, 0, sizeof state->cursor_row);
    memset(state->cursor_column, 0, sizeof state->cursor_column);
    if (!(al & 0x80)) {
        memset(state->memory, 0, sizeof state->memory);
        memset(state->pixels, 0, sizeof state->pixels);
    }
    state->changes++;
}

void close_unlocked(int fd) {
    flock(fd, LOCK_UN);
    close(fd);
}

bool refuse_screen_file(char* message, size_t size, const char* path, const char* reason) {
    snprintf(message, size, "CGA_SCREEN: %s: %s", path, reason);
    return false;
}

// The file, opened for reading and writing; made when missing, and then *made is true.
int open_screen_file(const char* path, bool* made) {
    *made = false;
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) *made = true;
    // A link to no file yet, or a file that another program has just made.
    if (fd < 0 && errno == EEXIST) fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd;
}

}  // namespace

// At the start of main, before any interrupt can need the screen, so that nothing in an interrupt
// handler ever maps a file or reports an error.
void open_screen() {
    const char* path = getenv("CGA_SCREEN");
    if (!path || !*path) return;
    char message[512];
    if (adapter_attach_file(path, message, sizeof message)) return;
    fprintf(stderr, "%s\n", message);
    exit(2);
}

adapter_state* adapter_screen() { return current; }

int adapter_raster_width(uint8_t mode) { return raster_of(mode).columns; }

uint8_t adapter_pixel(const adapter_state* state, uint16_t row, uint16_t column) {
    if (!inside(state->mode, row, column)) return 0;
    if (!is_cga_mode(state->mode)) return state->pixels[store_index(state->mode, row, column)];
    int offset, shift;
    locate(state->mode, row, column, &offset, &shift);
    return uint8_t((state->memory[offset] >> shift) & ((1 << bits_per_pixel(state->mode)) - 1));
}

void adapter_video_interrupt(registers* regs) {
    adapter_state* state = current;
    switch (regs->h.ah) {
        case 0x00:
            set_mode(state, regs->h.al);
            break;
        case 0x02:
            state->cursor_row[regs->h.bh & (adapter_pages - 1)] = regs->h.dh;
            state->cursor_column[regs->h.bh & (adapter_pages - 1)] = regs->h.dl;
            state->changes++;
            break;
        case 0x0C:
            write_pixel(state, regs->x.dx, regs->x.cx, regs->h.al);
            break;
        case 0x0D:
            regs->h.al = adapter_pixel(state, regs->x.dx, regs->x.cx);
            break;
        default:
            break;
    }
}

unsigned current_video_mode() { return current->mode; }

// The model keeps no registers beside its memory, and one page.
shown_screen begin_reading_screen() { return {raster_now(), 0}; }
void end_reading_screen() {}

void int86(int16_t interrupt, registers* regs) {
    if (interrupt != video_interrupt) return;
    // Without a view the call costs what the model's answer costs; it is the capture's inner loop.
    if (!presenter) return adapter_video_interrupt(regs);
    const registers asked = *regs;
    adapter_video_interrupt(regs);
    presenter(&asked);
}

void plot_pixels_on_raster(int16_t row, int16_t column, int16_t end, int16_t colour) {
    do plot_pixel_on_raster(row, column, colour);
    while (++column != end);
}

namespace {

// One loop for each colour and pair rule, as the DOS loops are: nothing is decided again for
// each pixel but the sample.
template <bool set, pair_rule_kind rule>
int16_t count_run(int16_t row, int16_t column, int16_t step, int16_t most, uint8_t page) {
    int16_t counted = 0;
    for (; counted != most; ++counted, column = int16_t(column + step)) {
        int16_t first = read_pixel_on_raster(row, column, page);
        int16_t second = rule == one_pixel ? 0 : read_pixel_on_raster(row, int16_t(column + 1), page);
        if ((picture_sample(rule, first, second) != 0) != set) break;
    }
    return counted;
}

}  // namespace

int16_t count_pixels_on_raster(int16_t row, int16_t column, int16_t step, int16_t most, bool set,
                               pair_rule_kind rule, uint8_t page) {
    if (rule == one_pixel)
        return set ? count_run<true, one_pixel>(row, column, step, most, page)
                   : count_run<false, one_pixel>(row, column, step, most, page);
    if (rule == both_pixels)
        return set ? count_run<true, both_pixels>(row, column, step, most, page)
                   : count_run<false, both_pixels>(row, column, step, most, page);
    return set ? count_run<true, either_pixel>(row, column, step, most, page)
               : count_run<false, either_pixel>(row, column, step, most, page);
}

void adapter_set_presenter(adapter_presenter view) { presenter = view; }

void adapter_give_back_on_loss(void (*give_back)()) { give_back_on_loss = give_back; }

bool adapter_attach_file(const char* path, char* message, size_t message_size) {
    bool made;
    int fd = open_screen_file(path, &made);
    if (fd < 0) return refuse_screen_file(message, message_size, path, strerror(errno));
    // Held while the file is measured and, when new, made a screen, so that two programs
    // starting together never see a half-made one.
    // The mapping keeps the open file alive, so every path below unlocks before closing.
    flock(fd, LOCK_EX);
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close_unlocked(fd);
        return refuse_screen_file(message, message_size, path, "not a regular file");
    }
    if (info.st_nlink == 0) {
        close_unlocked(fd);
        return refuse_screen_file(message, message_size, path, "removed while it was being opened");
    }
    bool fresh = info.st_size == 0;
    // A screen file of another layout is told apart by its header, which every layout begins
    // with, before its size: read as this layout it would give wrong pixels.
    struct {
        char magic[8];
        uint32_t layout_version;
    } header;
    static_assert(offsetof(adapter_state, layout_version) == sizeof header.magic);
    if (!fresh && pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header) &&
        memcmp(header.magic, screen_magic, sizeof screen_magic) == 0 &&
        header.layout_version != adapter_layout_version) {
        close_unlocked(fd);
        char reason[160];
        snprintf(reason, sizeof reason,
                 "a screen file of layout version %u, which this program does not read (it reads "
                 "version %u): remove it, and a new screen is made",
                 unsigned(header.layout_version), unsigned(adapter_layout_version));
        return refuse_screen_file(message, message_size, path, reason);
    }
    // A new screen gets its room on disk before it is mapped: pages that a full disk cannot back
    // would end the program with SIGBUS at the first touch, and leave a screen of zeros that no
    // later program takes. Without the room the file is as it was: empty, or gone when made here.
    int error = fresh ? posix_fallocate(fd, 0, off_t(adapter_file_size)) : 0;
    if (error != 0) {
        if (made)
            unlink(path);
        else if (ftruncate(fd, 0) != 0)
            errno = 0;
        close_unlocked(fd);
        errno = error;
        return refuse_screen_file(message, message_size, path, strerror(error));
    }
    if (!fresh && size_t(info.st_size) != adapter_file_size) {
        close_unlocked(fd);
        char reason[128];
        snprintf(reason, sizeof reason, "not a screen file (%lld bytes, a screen file has %zu)",
                 (long long)info.st_size, adapter_file_size);
        return refuse_screen_file(message, message_size, path, reason);
    }
    void* memory = mmap(nullptr, adapter_file_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    error = errno;
    if (memory != MAP_FAILED && fresh) initialise(static_cast<adapter_state*>(memory));
    close_unlocked(fd);
    if (memory == MAP_FAILED) return refuse_screen_file(message, message_size, path, strerror(error));
    adapter_state* state = static_cast<adapter_state*>(memory);
    if (!fresh && (memcmp(state->magic, screen_magic, sizeof screen_magic) != 0 ||
                   state->layout_version != adapter_layout_version)) {
        munmap(memory, adapter_file_size);
        return refuse_screen_file(message, message_size, path,
                                  "not a screen file (wrong signature or version)");
    }
    unmap();
    catch_lost_screen(path);
    mapped = state;
    current = state;
    return true;
}

void adapter_use_process_memory() {
    current = &process_state;
    unmap();
}
