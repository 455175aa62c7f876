// Streams of the DOS run time. Files are binary and buffered; standard input and output are
// text streams (CR LF in, LF out as CR LF; Ctrl-Z ends standard input). Standard output goes
// out at once while it is a device, and is buffered up to the exit when redirected to a file.
#pragma once

#include <stdarg.h>
#include <stddef.h>

#define EOF (-1)
// Standard input, standard output and four files open at once at most; a program may keep
// buffers for fewer (add_dos_program's FILES), and fopen then fails beyond them.
#define FOPEN_MAX 6

extern "C" {

// A stream. Its fields are the run time's; they are here for getc alone.
struct dos_stream {
    unsigned char* next;      // reading: the next byte of the buffer; writing: where the next goes
    unsigned char* end;       // reading: the end of the bytes in the buffer
    unsigned char* getc_end;  // reading a file: end, and getc takes the bytes before it as they
                              // are; null for every other stream and direction
    unsigned char* buffer;
    unsigned char* limit;  // the end of the buffer
    unsigned short handle;
    unsigned char flags;
    unsigned char direction;
};
typedef struct dos_stream FILE;

extern FILE* const stdin;
extern FILE* const stdout;

// "rb" opens an existing file for reading, "wb" creates one (an existing file is cut to length
// 0), "wbx" creates one only where none exists, "rb+" (or "r+b") opens an existing file for
// reading and writing without cutting it. A null result on any failure, a mode outside these
// included.
FILE* fopen(const char* name, const char* mode);
// Flushes and closes; EOF when either fails.
int fclose(FILE* stream);
// Writes what the stream holds; with a null stream, every stream. EOF when a write fails.
int fflush(FILE* stream);

// The next byte, 0 to 255, or EOF at the end and after a read error, and on every later read.
int fgetc(FILE* stream);
int getchar(void);
// Up to count items of size bytes; fewer at the end of input or after a read error. A file's
// bytes go straight from DOS into the destination once the stream's buffer is empty.
size_t fread(void* destination, size_t size, size_t count, FILE* stream);

// fgetc, with a file's buffered bytes taken here, where the caller has them inline.
inline int getc(FILE* stream) {
    if (__builtin_expect(stream->next < stream->getc_end, 1)) return *stream->next++;
    return fgetc(stream);
}

// EOF when the stream cannot take the bytes (a short write, as on a full disk, or an earlier
// failure on the stream); a write error stays with the stream until it is closed.
int fputc(int c, FILE* stream);
int putc(int c, FILE* stream);
int putchar(int c);
int fputs(const char* text, FILE* stream);
int puts(const char* text);

// Conversions: %s, %d, %u, %x, %c and %%; an "l" before the letter is accepted. Returns the
// number of characters written, or a negative value when the stream failed.
int printf(const char* format, ...);
int fprintf(FILE* stream, const char* format, ...);
int vfprintf(FILE* stream, const char* format, va_list arguments);

int feof(FILE* stream);
int ferror(FILE* stream);

// 0 when the file is deleted, -1 otherwise.
int remove(const char* name);
// 0 when the file has its new name, -1 otherwise: DOS renames nothing over an existing file, nor
// onto another drive.
int rename(const char* old_name, const char* new_name);

// The stream's DOS handle.
int fileno(FILE* stream);
}
