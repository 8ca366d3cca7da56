/*
** zhelp.h -- byte buffers between Lua strings and zlib. A Lua string reaches
** C as a NUL-terminated char*, so these helpers take text and keep the
** compressed bytes (which hold zeros) in one buffer of their own.
*/
#ifndef ZHELP_H
#define ZHELP_H

#ifdef __cplusplus
extern "C" {
#endif

/* crc32 and adler32 over the bytes of a text, continuing from crc/adler. */
unsigned long zh_crc32(unsigned long crc, const char *text);
unsigned long zh_adler32(unsigned long adler, const char *text);
/* Compresses a text into the buffer: zlib's status (Z_OK ...). */
int zh_compress(const char *text, int level);
/* Size of the compressed buffer, and its first bytes in hexadecimal. */
unsigned long zh_compressed_size(void);
const char *zh_compressed_hex(int bytes);
/* Flips the bits of one byte of the compressed buffer (0: none in range). */
int zh_damage(unsigned long at);
/* Uncompresses the buffer into at most capacity bytes: zlib's status;
   zh_text then gives the text (empty after a failure). */
int zh_uncompress(unsigned long capacity);
const char *zh_text(void);

#ifdef __cplusplus
}
#endif

#endif
