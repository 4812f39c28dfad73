#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// The 128-bit key of encrypted texture containers: four 32-bit words in the
// order they are written in assets/config.json.
struct TextureKey {
  std::array<uint32_t, 4> words{};
  constexpr bool operator==(const TextureKey&) const = default;
};

// The key as assets/config.json writes it: four hexadecimal strings, with or
// without "0x", each at most 8 digits. nullopt for anything else.
std::optional<TextureKey> parseTextureKey(const std::vector<std::string>& hexWords);

// XXTEA (corrected Block TEA) over 32-bit words in place; needs at least two
// words (fewer are left untouched).
void xxteaEncrypt(uint32_t* words, size_t count, const TextureKey& key);
void xxteaDecrypt(uint32_t* words, size_t count, const TextureKey& key);

// True when the bytes start with the container's magic.
bool isTextureContainer(const uint8_t* data, size_t size);

// Wraps an image file (PNG/JPEG bytes) into a container: zlib-compressed and,
// if `encrypt`, enciphered under `key`.
std::vector<uint8_t> encodeTextureContainer(const std::vector<uint8_t>& imageFile, bool encrypt,
                                            const TextureKey& key = {});

// Unwraps a container back into the image file's bytes. An encrypted
// container needs `key`. nullopt on a bad header, truncation, a missing key
// or a payload that does not inflate to the recorded size (which is also how
// a wrong key shows); `error` receives the reason. Does not log.
std::optional<std::vector<uint8_t>> decodeTextureContainer(const uint8_t* data, size_t size,
                                                           const std::optional<TextureKey>& key,
                                                           std::string* error = nullptr);

}  // namespace engine
