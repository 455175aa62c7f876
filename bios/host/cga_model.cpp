#include "bios/host/cga_model.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char screen_magic[8] = "CGASCRN";

void initialise(cga_state* state) {
    memset(state, 0, sizeof *state);
    memcpy(state->magic, screen_magic, sizeof screen_magic);
    state->layout_version = cga_layout_version;
    state->mode = 3;
}

// Made a screen when the program starts, in place: the record is too large for a copy on the
// stack.
cga_state process_state;
const bool process_state_made = (initialise(&process_state), true);

cga_state* current = &process_state;
cga_state* mapped = nullptr;
cga_presenter presenter = nullptr;

void unmap() {
    if (mapped) munmap(mapped, cga_file_size);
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

void write_pixel(cga_state* state, uint16_t row, uint16_t column, uint8_t colour) {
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

void set_mode(cga_state* state, uint8_t al) {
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

// Attaching the file named by CGA_SCREEN happens at start-up, before any interrupt can need
// the screen, so that nothing in an interrupt handler ever maps a file or reports an error.
const bool attached_from_environment = [] {
    const char* path = getenv("CGA_SCREEN");
    if (!path || !*path) return false;
    char message[512];
    if (cga_attach_file(path, message, sizeof message)) return true;
    fprintf(stderr, "%s\n", message);
    exit(2);
}();

}  // namespace

cga_state* cga_screen() { return current; }

int cga_raster_width(uint8_t mode) { return raster_of(mode).columns; }

uint8_t cga_pixel(const cga_state* state, uint16_t row, uint16_t column) {
    if (!inside(state->mode, row, column)) return 0;
    if (!is_cga_mode(state->mode)) return state->pixels[store_index(state->mode, row, column)];
    int offset, shift;
    locate(state->mode, row, column, &offset, &shift);
    return uint8_t((state->memory[offset] >> shift) & ((1 << bits_per_pixel(state->mode)) - 1));
}

void cga_video_interrupt(registers* regs) {
    cga_state* state = current;
    switch (regs->h.ah) {
        case 0x00:
            set_mode(state, regs->h.al);
            break;
        case 0x02:
            state->cursor_row[regs->h.bh & (cga_pages - 1)] = regs->h.dh;
            state->cursor_column[regs->h.bh & (cga_pages - 1)] = regs->h.dl;
            state->changes++;
            break;
        case 0x0C:
            write_pixel(state, regs->x.dx, regs->x.cx, regs->h.al);
            break;
        case 0x0D:
            regs->h.al = cga_pixel(state, regs->x.dx, regs->x.cx);
            break;
        default:
            break;
    }
}

unsigned current_video_mode() { return current->mode; }

void int86(int16_t interrupt, registers* regs) {
    if (interrupt != video_interrupt) return;
    // Without a view the call costs what the model's answer costs; it is the capture's inner loop.
    if (!presenter) return cga_video_interrupt(regs);
    const registers asked = *regs;
    cga_video_interrupt(regs);
    presenter(&asked);
}

void cga_set_presenter(cga_presenter view) { presenter = view; }

bool cga_attach_file(const char* path, char* message, size_t message_size) {
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
    bool fresh = info.st_size == 0;
    // A screen file of another layout is told apart by its header, which every layout begins
    // with, before its size: read as this layout it would give wrong pixels.
    struct {
        char magic[8];
        uint32_t layout_version;
    } header;
    static_assert(offsetof(cga_state, layout_version) == sizeof header.magic);
    if (!fresh && pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header) &&
        memcmp(header.magic, screen_magic, sizeof screen_magic) == 0 &&
        header.layout_version != cga_layout_version) {
        close_unlocked(fd);
        char reason[160];
        snprintf(reason, sizeof reason,
                 "a screen file of layout version %u, which this program does not read (it reads "
                 "version %u): remove it, and a new screen is made",
                 unsigned(header.layout_version), unsigned(cga_layout_version));
        return refuse_screen_file(message, message_size, path, reason);
    }
    if (fresh && ftruncate(fd, off_t(cga_file_size)) != 0) {
        int error = errno;
        close_unlocked(fd);
        return refuse_screen_file(message, message_size, path, strerror(error));
    }
    if (!fresh && size_t(info.st_size) != cga_file_size) {
        close_unlocked(fd);
        char reason[128];
        snprintf(reason, sizeof reason, "not a screen file (%lld bytes, a screen file has %zu)",
                 (long long)info.st_size, cga_file_size);
        return refuse_screen_file(message, message_size, path, reason);
    }
    void* memory = mmap(nullptr, cga_file_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int error = errno;
    if (memory != MAP_FAILED && fresh) initialise(static_cast<cga_state*>(memory));
    close_unlocked(fd);
    if (memory == MAP_FAILED) return refuse_screen_file(message, message_size, path, strerror(error));
    cga_state* state = static_cast<cga_state*>(memory);
    if (!fresh && (memcmp(state->magic, screen_magic, sizeof screen_magic) != 0 ||
                   state->layout_version != cga_layout_version)) {
        munmap(memory, cga_file_size);
        return refuse_screen_file(message, message_size, path,
                                  "not a screen file (wrong signature or version)");
    }
    unmap();
    mapped = state;
    current = state;
    return true;
}

void cga_use_process_memory() {
    current = &process_state;
    unmap();
}
