/* zhelp.c -- see zhelp.h. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "zhelp.h"

/* Keeps two heap buffers between calls: zh_compress fills packed, which zh_damage may alter, and
   zh_uncompress decodes it into text for zh_text. A new result frees the one before, so a pointer
   from zh_text may not outlive the next zh_uncompress. */
static Bytef *packed;
static uLong packed_size;
static char *text;

unsigned long zh_crc32(unsigned long crc, const char *s) {
  return crc32(crc, (const Bytef *)s, (uInt)strlen(s));
}

unsigned long zh_adler32(unsigned long adler, const char *s) {
  return adler32(adler, (const Bytef *)s, (uInt)strlen(s));
}

int zh_compress(const char *s, int level) {
  uLong size = (uLong)strlen(s);
  uLongf bound = compressBound(size);
  Bytef *out = (Bytef *)malloc(bound);
  int status;
  if (!out) return Z_MEM_ERROR;
  status = compress2(out, &bound, (const Bytef *)s, size, level);
  if (status != Z_OK) {
    free(out);
    return status;
  }
  /* Reached only on success, so a failed call leaves the previous compressed bytes in place. */
  free(packed);
  packed = out;
  packed_size = bound;
  return Z_OK;
}

unsigned long zh_compressed_size(void) { return packed_size; }

const char *zh_compressed_hex(int bytes) {
  static char hex[2 * 64 + 1];
  int i;
  hex[0] = '\0';
  for (i = 0; i < bytes && i < 64 && (uLong)i < packed_size; i++) sprintf(hex + 2 * i, "%02x", packed[i]);
  return hex;
}

int zh_damage(unsigned long at) {
  /* Before the first successful compression packed_size is 0, so every offset returns here and
     packed stays untouched. */
  if (at >= packed_size) return 0;
  packed[at] ^= 0xff;
  return 1;
}

int zh_uncompress(unsigned long capacity) {
  uLongf size = capacity;
  /* The extra byte leaves room for the NUL after a result that fills the whole capacity. */
  char *out = (char *)malloc(capacity + 1);
  int status;
  if (!out) return Z_MEM_ERROR;
  status = uncompress((Bytef *)out, &size, packed, packed_size);
  out[status == Z_OK ? size : 0] = '\0';
  free(text);
  text = out;
  return status;
}

const char *zh_text(void) { return text ? text : ""; }
