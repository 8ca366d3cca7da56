-- zlib from Lua 4.0: checksums, and a compress/uncompress round trip.
local text = "Lua 4.0 and zlib, " .. strrep("over and over, ", 20) .. "the end."
print("zlib " .. zlibVersion())
print(format("crc32(\"hello\") = %08x, adler32(\"hello\") = %08x",
             zh.crc32(0, "hello"), zh.adler32(1, "hello")))
-- a checksum continues over pieces
print(format("crc32 in two pieces agrees: %s",
             tostring(zh.crc32(zh.crc32(0, "hel"), "lo") == zh.crc32(0, "hello"))))

assert(zh.compress(text, Z_BEST_COMPRESSION) == Z_OK)
print(format("compressed %d bytes into %d (bound %d), starting %s",
             strlen(text), zh.compressed_size(), compressBound(strlen(text)),
             zh.compressed_hex(4)))
assert(zh.uncompress(strlen(text)) == Z_OK)
print("round trip equal: " .. tostring(zh.text() == text))

-- errors come back as zlib's status codes
local status = zh.uncompress(10)
print(format("into 10 bytes: %d (%s)", status, zError(status)))
zh.damage(5)
status = zh.uncompress(strlen(text))
print(format("damaged data: %d (%s)", status, zError(status)))
