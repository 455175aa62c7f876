#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "runtime/dos/break_key.hpp"
#include "runtime/dos/dos_call.hpp"
#include "runtime/dos/streams.hpp"

namespace {

// Standard input's buffer; those of standard output and the files are sized by the link.
constexpr uint16_t input_buffer_size = 512;

enum stream_flag : uint8_t {
    in_use = 1,
    can_read = 2,
    can_write = 4,
    text = 8,           // CR LF in as LF, LF out as CR LF, Ctrl-Z ends input
    device_known = 16,  // whether the handle is a device has been asked
    unbuffered = 32,    // a device: every output call goes out before it returns, and a read
                        // asks for one byte
    at_end = 64,        // end of input or a read error: every later read gives EOF
    failed = 128,       // a read or write error
};

enum direction : uint8_t { idle, reading, writing };

}  // namespace

// Placed by com.ld: standard output's buffer, and one for each file that the program may have
// open at once. The files' buffer size, and the number of files (at most FOPEN_MAX - 2), are
// the addresses of symbols of the link.
extern "C" unsigned char __output_buffer[];
extern "C" unsigned char __output_buffer_end[];
extern "C" unsigned char __file_buffers[];
extern "C" char __file_buffer_size[];
extern "C" char __file_streams[];

namespace {

// Standard input gets its buffer at its first read, so that a program that never reads it
// keeps no buffer for it: the linker drops what nothing refers to.
unsigned char input_buffer[input_buffer_size];

dos_stream standard_streams[2] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, in_use | can_read | text, idle},
    {__output_buffer, __output_buffer, nullptr, __output_buffer, __output_buffer_end, 1,
     in_use | can_write | text, idle},
};
// None is open at the start, so that nothing of them is in the .COM file.
dos_stream file_streams[FOPEN_MAX - 2];

// The modes that fopen takes: the DOS function that opens the file so, and what the stream does.
struct open_mode {
    char text[4];
    uint16_t function;
    uint8_t flags;
};
constexpr open_mode open_modes[] = {
    {"rb", dos::open_for_reading, can_read},
    {"wb", dos::create_file, can_write},
    {"rb+", dos::open_for_update, can_read | can_write},
    {"r+b", dos::open_for_update, can_read | can_write},
    {"wbx", dos::create_new_file, can_write},
};

// Standard input, the one stream read as text, from a device: a carriage return was the last
// byte read.
bool after_return = false;

int files_open_at_once() { return int(uintptr_t(__file_streams)); }

// Writes the bytes to the stream's file. A short write (a full disk) fails the stream like an
// error.
bool write_bytes(dos_stream* s, const void* bytes, uint16_t count) {
    if (s->flags & failed) return false;
    dos_registers r = dos_call(dos::write_file, s->handle, count, dos_offset(bytes));
    if (r.failed || r.ax != count) {
        s->flags |= failed;
        return false;
    }
    return true;
}

// Writes what the stream holds. A short write (a full disk) fails the stream like an error.
bool write_held(dos_stream* s) {
    if (s->direction != writing || s->next == s->buffer) return (s->flags & failed) == 0;
    uint16_t held = uint16_t(s->next - s->buffer);
    s->next = s->buffer;
    return write_bytes(s, s->buffer, held);
}

bool is_device(dos_stream* s) {
    if ((s->flags & device_known) == 0) {
        s->flags |= device_known;
        dos_registers r = dos_call(dos::device_information, s->handle);
        if (!r.failed && (r.dx & 0x80) != 0) s->flags |= unbuffered;
    }
    return (s->flags & unbuffered) != 0;
}

// Bytes read ahead but not taken are given back to the file, so that a write lands where the
// reader stands.
bool start_writing(dos_stream* s) {
    if (s->direction == writing) return true;
    if (s->direction == reading && s->next != s->end) {
        uint32_t back = 0u - uint32_t(s->end - s->next);
        dos_registers r = dos_call(dos::seek_from_here, s->handle, uint16_t(back >> 16), uint16_t(back));
        if (r.failed) {
            s->flags |= failed;
            return false;
        }
    }
    s->direction = writing;
    s->next = s->buffer;
    s->end = s->buffer;
    s->getc_end = nullptr;
    is_device(s);
    return true;
}

bool put_byte(dos_stream* s, unsigned char byte) {
    if (s->next == s->limit && !write_held(s)) return false;
    *s->next++ = byte;
    return true;
}

// Whether the stream takes output now, turned to writing.
bool can_put(dos_stream* s) {
    return (s->flags & can_write) != 0 && (s->flags & failed) == 0 && start_writing(s);
}

// One character through the stream's translation; the caller finishes the output call.
bool put_character(dos_stream* s, unsigned char c) {
    if (!can_put(s)) return false;
    if ((s->flags & text) != 0 && c == '\n' && !put_byte(s, '\r')) return false;
    return put_byte(s, c);
}

// The end of every output call: a device shows what it was given before the program goes on.
bool finish_output(dos_stream* s) {
    if ((s->flags & unbuffered) != 0 && !write_held(s)) return false;
    return (s->flags & failed) == 0;
}

// The next byte as stored, or EOF.
int next_byte(dos_stream* s) {
    if (s->flags & at_end) return EOF;
    if (s->buffer == nullptr) {
        s->buffer = input_buffer;
        s->limit = input_buffer + input_buffer_size;
    }
    if (s->next == s->end) {
        // A device gives what it has: from the console, where DOSBox hands over each key as it
        // is typed, a key at a time.
        dos_registers r = dos_call(dos::read_file, s->handle,
                                   is_device(s) ? 1 : uint16_t(s->limit - s->buffer), dos_offset(s->buffer));
        s->next = s->buffer;
        s->end = s->buffer + (r.failed ? 0 : r.ax);
        s->getc_end = (s->flags & text) != 0 ? nullptr : s->end;
        if (r.failed) s->flags |= failed;
        if (s->next == s->end) {
            s->flags |= at_end;
            return EOF;
        }
    }
    return *s->next++;
}

bool close_stream(dos_stream* s) {
    bool flushed = write_held(s);
    bool closed = !dos_call(dos::close_file, s->handle).failed;
    s->flags = 0;
    s->getc_end = nullptr;
    return flushed && closed;
}

}  // namespace

FILE* const stdin = &standard_streams[0];
FILE* const stdout = &standard_streams[1];

void close_all_streams() {
    write_held(stdout);
    for (dos_stream& s : file_streams)
        if ((s.flags & in_use) != 0) close_stream(&s);
}

extern "C" {

FILE* fopen(const char* name, const char* mode) {
    const open_mode* how = nullptr;
    for (const open_mode& candidate : open_modes)
        if (strcmp(mode, candidate.text) == 0) how = &candidate;
    if (how == nullptr) return nullptr;
    int slot = 0;
    while (slot < files_open_at_once() && (file_streams[slot].flags & in_use) != 0) ++slot;
    if (slot == files_open_at_once()) return nullptr;
    dos_stream* s = &file_streams[slot];

    uint16_t function = how->function;
    // DOS 2 has no function 5Bh (create a new file): there the name must not open first.
    if (function == dos::create_new_file && dos_major_version < 3) {
        dos_registers existing = dos_call(dos::open_for_reading, 0, 0, dos_offset(name));
        if (!existing.failed) {
            dos_call(dos::close_file, existing.ax);
            return nullptr;
        }
        function = dos::create_file;
    }
    // Functions 3Ch and 5Bh take the attributes in CX: 0, a normal file.
    dos_registers r = dos_call(function, 0, 0, dos_offset(name));
    if (r.failed) return nullptr;
    unsigned char* buffer = __file_buffers + slot * uintptr_t(__file_buffer_size);
    unsigned char* buffer_end = buffer + uintptr_t(__file_buffer_size);
    *s = {buffer, buffer, nullptr, buffer, buffer_end, r.ax, uint8_t(in_use | how->flags), idle};
    return s;
}

int fclose(FILE* stream) {
    if ((stream->flags & in_use) == 0) return EOF;
    return close_stream(stream) ? 0 : EOF;
}

int fflush(FILE* stream) {
    if (stream != nullptr) return write_held(stream) ? 0 : EOF;
    int result = write_held(stdout) ? 0 : EOF;
    for (dos_stream& s : file_streams)
        if ((s.flags & in_use) != 0 && !write_held(&s)) result = EOF;
    return result;
}

// Never inline, not even into a caller that has everything else inline (the decoder): getc takes
// the bytes that need no work, and this is for the rest.
[[gnu::noinline]] int fgetc(FILE* stream) {
    dos_stream* s = stream;
    if ((s->flags & can_read) == 0) return EOF;
    if (s->direction == writing) {
        if (!write_held(s)) return EOF;
        s->end = s->next;
    }
    s->direction = reading;
    int c = next_byte(s);
    if ((s->flags & text) == 0 || c == EOF) return c;
    if (c == 0x1A) {
        s->flags |= at_end;
        return EOF;
    }
    if (is_device(s)) {
        // From the console a carriage return ends the line at once: DOS follows it with a line
        // feed, DOSBox, asked for one byte, does not, and the next key may be long in coming.
        bool line_feed_of_return = c == '\n' && after_return;
        after_return = c == '\r';
        if (line_feed_of_return) return fgetc(s);
        if (c == '\r') return '\n';
        // A Ctrl-C that reaches the program as a character: DOSBox's console hands it over,
        // where DOS itself would raise interrupt 23h.
        if (c == 0x03 && dos_break_handler != SIG_DFL) {
            dos_break_handler(SIGINT);
            return fgetc(s);
        }
        return c;
    }
    // A carriage return ahead of a line feed is the first half of a line end.
    if (c == '\r' && (s->flags & at_end) == 0) {
        int after = next_byte(s);
        if (after == '\n') return '\n';
        if (after != EOF) --s->next;
    }
    return c;
}

int getchar(void) { return fgetc(stdin); }

size_t fread(void* destination, size_t size, size_t count, FILE* stream) {
    dos_stream* s = stream;
    unsigned char* to = static_cast<unsigned char*>(destination);
    size_t wanted = size * count;
    size_t got = 0;
    // Text comes through fgetc's translation, a character at a time.
    if ((s->flags & text) != 0 || s->direction == writing) {
        for (int c; got < wanted && (c = fgetc(s)) != EOF;) to[got++] = uint8_t(c);
        return size == 0 ? 0 : got / size;
    }
    if ((s->flags & can_read) == 0) return 0;
    s->direction = reading;
    // What the buffer holds first, then straight from the file into the destination.
    while (got < wanted) {
        if (s->next != s->end) {
            size_t part = size_t(s->end - s->next);
            if (part > wanted - got) part = wanted - got;
            memcpy(to + got, s->next, part);
            s->next += part;
            got += part;
            continue;
        }
        if ((s->flags & at_end) != 0) break;
        dos_registers r = dos_call(dos::read_file, s->handle, uint16_t(wanted - got), dos_offset(to + got));
        if (r.failed || r.ax == 0) {
            s->flags |= r.failed ? uint8_t(at_end | failed) : uint8_t(at_end);
            break;
        }
        got += r.ax;
    }
    return size == 0 ? 0 : got / size;
}

int fputc(int c, FILE* stream) {
    bool written = put_character(stream, uint8_t(c));
    if (!finish_output(stream) || !written) return EOF;
    return uint8_t(c);
}

int putc(int c, FILE* stream) { return fputc(c, stream); }
int putchar(int c) { return fputc(c, stdout); }

int fputs(const char* string, FILE* stream) {
    dos_stream* s = stream;
    bool written = true;
    uint16_t length = uint16_t(strlen(string));
    // A file takes the bytes as they are: a string that does not fit in the room left in the
    // buffer goes out in one write, after what the buffer holds.
    if ((s->flags & text) == 0 && can_put(s) && length > s->limit - s->next)
        written = write_held(s) && write_bytes(s, string, length);
    else
        for (; *string != 0 && written; ++string) written = put_character(s, uint8_t(*string));
    if (!finish_output(s) || !written) return EOF;
    return 0;
}

int puts(const char* text) {
    if (fputs(text, stdout) == EOF) return EOF;
    return fputc('\n', stdout) == EOF ? EOF : 0;
}

int vfprintf(FILE* stream, const char* format, va_list arguments) {
    int written = 0;
    bool ok = true;
    for (const char* f = format; *f != 0; ++f) {
        // Each turn puts out one piece: a character of the format, or one conversion.
        const char* piece = f;
        size_t length = 1;
        char digits[12];
        if (*f == '%') {
            const char* start = f++;
            if (*f == 'l') ++f;
            char conversion = *f;
            if (conversion == 's') {
                piece = va_arg(arguments, const char*);
                if (piece == nullptr) piece = "(null)";
                length = strlen(piece);
            } else if (conversion == 'c') {
                digits[0] = char(va_arg(arguments, int));
                piece = digits;
            } else if (conversion == 'd' || conversion == 'u' || conversion == 'x') {
                uint32_t value = va_arg(arguments, unsigned);
                bool negative = conversion == 'd' && int32_t(value) < 0;
                if (negative) value = 0u - value;
                uint32_t base = conversion == 'x' ? 16 : 10;
                char* d = digits + sizeof digits;
                do {
                    *--d = "0123456789abcdef"[value % base];
                    value /= base;
                } while (value != 0);
                if (negative) *--d = '-';
                piece = d;
                length = size_t(digits + sizeof digits - d);
            } else if (conversion != '%') {
                // Not a conversion of this run time: shown as it stands.
                piece = start;
                length = size_t(f - start) + (conversion != 0 ? 1 : 0);
                if (conversion == 0) --f;
            }
        }
        written += int(length);
        for (size_t i = 0; i < length && ok; ++i) ok = put_character(stream, uint8_t(piece[i]));
    }
    if (!finish_output(stream) || !ok) return -1;
    return written;
}

int fprintf(FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = vfprintf(stream, format, arguments);
    va_end(arguments);
    return result;
}

int printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int result = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return result;
}

int feof(FILE* stream) { return (stream->flags & at_end) != 0; }
int ferror(FILE* stream) { return (stream->flags & failed) != 0; }
int fileno(FILE* stream) { return stream->handle; }

int remove(const char* name) { return dos_call(dos::remove_file, 0, 0, dos_offset(name)).failed ? -1 : 0; }

// Function 56h: the old name at DS:DX, the new one at ES:DI.
int rename(const char* old_name, const char* new_name) {
    return dos_call(dos::rename_file, 0, 0, dos_offset(old_name), 0, dos_offset(new_name)).failed ? -1 : 0;
}
}
