/*
 * Packs an image file into a 16-byte header plus a zlib stream, optionally enciphered with XXTEA,
 * and unpacks it again. Encoding compresses first, then pads and enciphers, because enciphered
 * bytes would hardly compress; decoding checks the header, deciphers, cuts the padding off and
 * inflates. Both directions share the word conversion and the padding rule, so a change to either
 * must suit both. No state is kept between calls: the key is passed in, and failures come back as
 * an empty result.
 */
#include "engine/resources/TextureContainer.h"

#include <zlib.h>

#include <cstring>
#include <string_view>

namespace engine {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
// Layout: magic at 0, version at 4, flags at 5, two zero bytes, image size at 8, compressed size
// at 12; the payload starts at 16.
constexpr size_t kHeaderSize = 16;
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagEncrypted = 0x01;
// A corrupt size field must not make us allocate gigabytes; no picture of
// ours comes near this.
constexpr uint32_t kMaxImageBytes = 256u * 1024u * 1024u;

// The mixing step shared by both directions. y and z are the words after and before position p,
// wrapping round at the ends, and (p & 3) ^ e picks one of the four key words.
uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const TextureKey& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key.words[(p & 3) ^ e] ^ z));
}

uint32_t readLE32(const uint8_t* p) {
  // Each byte is widened before the shift; otherwise p[3] << 24 would be done in signed int and
  // could overflow.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void writeLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The cipher works on little-endian words whatever the host's byte order.
std::vector<uint32_t> toWords(const uint8_t* data, size_t size) {
  std::vector<uint32_t> words(size / 4);
  for (size_t i = 0; i < words.size(); ++i) words[i] = readLE32(data + 4 * i);
  return words;
}

void fromWords(const std::vector<uint32_t>& words, uint8_t* out) {
  for (size_t i = 0; i < words.size(); ++i) writeLE32(out + 4 * i, words[i]);
}

// Rounds up to whole words with a minimum of two, the least the cipher works on: 3 gives 8, 8
// stays 8, 9 gives 12.
size_t paddedSize(size_t n) {
  const size_t rounded = (n + 3) / 4 * 4;
  return rounded < 8 ? 8 : rounded;
}

}  // namespace

std::optional<TextureKey> parseTextureKey(const std::vector<std::string>& hexWords) {
  if (hexWords.size() != 4) return std::nullopt;
  TextureKey key;
  for (size_t i = 0; i < 4; ++i) {
    std::string_view s = hexWords[i];
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    // Checked after the prefix is gone, so a bare "0x" is refused, and eight digits are what fits
    // 32 bits.
    if (s.empty() || s.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      // "1f" gives 1, then (1 << 4) | 15 = 31.
      v = (v << 4) | digit;
    }
    key.words[i] = v;
  }
  return key;
}

void xxteaEncrypt(uint32_t* v, size_t n, const TextureKey& key) {
  if (n < 2) return;
  // Short blocks get more rounds: 2 words take 6 + 26 = 32, 52 words take 7, anything longer takes
  // 6.
  uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
  uint32_t sum = 0;
  uint32_t z = v[n - 1];
  uint32_t y = 0;
  do {
    sum += kDelta;
    const uint32_t e = (sum >> 2) & 3;
    size_t p = 0;
    for (; p < n - 1; ++p) {
      y = v[p + 1];
      z = v[p] += mx(sum, y, z, p, e, key);
    }
    y = v[0];
    // p has stopped at n - 1 here, so the last word is mixed with its own index and with v[0],
    // which this round has already changed.
    z = v[n - 1] += mx(sum, y, z, p, e, key);
  } while (--rounds);
}

void xxteaDecrypt(uint32_t* v, size_t n, const TextureKey& key) {
  if (n < 2) return;
  uint32_t rounds = 6 + static_cast<uint32_t>(52 / n);
  // Starts at the sum encryption ended with (the product wraps modulo 2^32 just as the repeated
  // additions do) and counts down, undoing the rounds last to first.
  uint32_t sum = rounds * kDelta;
  uint32_t y = v[0];
  uint32_t z = 0;
  do {
    const uint32_t e = (sum >> 2) & 3;
    size_t p = n - 1;
    for (; p > 0; --p) {
      z = v[p - 1];
      y = v[p] -= mx(sum, y, z, p, e, key);
    }
    z = v[n - 1];
    y = v[0] -= mx(sum, y, z, p, e, key);
    sum -= kDelta;
  } while (--rounds);
}

bool isTextureContainer(const uint8_t* data, size_t size) {
  return data && size >= 4 && std::memcmp(data, "FCTX", 4) == 0;
}

std::vector<uint8_t> encodeTextureContainer(const std::vector<uint8_t>& imageFile, bool encrypt,
                                            const TextureKey& key) {
  uLongf compressedSize = compressBound(static_cast<uLong>(imageFile.size()));
  std::vector<uint8_t> payload(compressedSize);
  const int rc = compress2(payload.data(), &compressedSize, imageFile.data(), static_cast<uLong>(imageFile.size()),
                           Z_BEST_COMPRESSION);
  // compress2 only fails for a too-small buffer or no memory; compressBound rules out the first.
  if (rc != Z_OK) return {};
  payload.resize(compressedSize);
  // The length before padding goes into the header. The decoder works out the padded length from
  // it: 13 compressed bytes are stored as 16, and the header says 13.
  const size_t payloadSize = payload.size();

  if (encrypt) {
    payload.resize(paddedSize(payloadSize), 0);
    std::vector<uint32_t> words = toWords(payload.data(), payload.size());
    xxteaEncrypt(words.data(), words.size(), key);
    fromWords(words, payload.data());
  }

  std::vector<uint8_t> out(kHeaderSize + payload.size());
  std::memcpy(out.data(), "FCTX", 4);
  out[4] = kVersion;
  out[5] = encrypt ? kFlagEncrypted : 0;
  out[6] = 0;
  out[7] = 0;
  writeLE32(out.data() + 8, static_cast<uint32_t>(imageFile.size()));
  writeLE32(out.data() + 12, static_cast<uint32_t>(payloadSize));
  std::memcpy(out.data() + kHeaderSize, payload.data(), payload.size());
  return out;
}

std::optional<std::vector<uint8_t>> decodeTextureContainer(const uint8_t* data, size_t size,
                                                           const std::optional<TextureKey>& key, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::vector<uint8_t>> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (size < kHeaderSize) return fail("shorter than the container header");
  if (!isTextureContainer(data, size)) return fail("not a texture container (bad magic)");
  if (data[4] != kVersion) return fail("unsupported container version");
  const bool encrypted = (data[5] & kFlagEncrypted) != 0;
  const uint32_t imageSize = readLE32(data + 8);
  const uint32_t payloadSize = readLE32(data + 12);
  if (imageSize == 0 || imageSize > kMaxImageBytes) return fail("implausible image size");
  if (payloadSize == 0) return fail("empty payload");

  const size_t stored = encrypted ? paddedSize(payloadSize) : payloadSize;
  // The subtraction cannot wrap, since sizes below the header's were refused above. Bytes after
  // the payload are ignored.
  if (size - kHeaderSize < stored) return fail("truncated payload");

  std::vector<uint8_t> payload(data + kHeaderSize, data + kHeaderSize + stored);
  if (encrypted) {
    if (!key) return fail("encrypted, but no texture key is set");
    std::vector<uint32_t> words = toWords(payload.data(), payload.size());
    xxteaDecrypt(words.data(), words.size(), *key);
    fromWords(words, payload.data());
    // Drops the padding, so zlib sees just the compressed stream.
    payload.resize(payloadSize);
  }

  std::vector<uint8_t> image(imageSize);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return fail("zlib init failed");
  zs.next_in = payload.data();
  zs.avail_in = static_cast<uInt>(payload.size());
  zs.next_out = image.data();
  zs.avail_out = static_cast<uInt>(image.size());
  // The output buffer is exactly imageSize long, so a stream that inflates to more cannot reach
  // Z_STREAM_END and is refused below.
  const int rc = inflate(&zs, Z_FINISH);
  // Read before inflateEnd, which closes the stream on success and failure alike.
  const uLong produced = zs.total_out;
  inflateEnd(&zs);
  // A wrong key turns the stream into noise, which zlib's header check and
  // Adler-32 reject; the size check catches a stream cut short.
  if (rc != Z_STREAM_END) {
    return fail(encrypted ? "payload does not inflate (damaged, or wrong texture key)" : "payload does not inflate");
  }
  if (produced != imageSize) return fail("inflated size differs from the header");
  return image;
}

}  // namespace engine
