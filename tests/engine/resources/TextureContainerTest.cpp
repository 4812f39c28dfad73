#include "engine/resources/TextureContainer.h"

#include <gtest/gtest.h>

#include <random>

using engine::TextureKey;

namespace {

// Expected values come from a direct Python transcription of the published
// XXTEA reference (Wheeler & Needham's corrected Block TEA), independent of
// the C++ code:
//
//   def btea_enc(v, k):
//       n = len(v); M = 0xFFFFFFFF; D = 0x9E3779B9
//       rounds = 6 + 52 // n; s = 0; z = v[n-1]
//       for _ in range(rounds):
//           s = (s + D) & M; e = (s >> 2) & 3
//           for p in range(n):
//               y = v[(p + 1) % n]
//               mx = ((((z >> 5) ^ (y << 2)) & M) + (((y >> 3) ^ (z << 4)) & M)) & M
//               mx ^= ((s ^ y) + (k[(p & 3) ^ e] ^ z)) & M
//               v[p] = (v[p] + mx) & M; z = v[p]
//       return v
//
// The all-zero case also matches the widely quoted vector 053704ab 575d8c80.
TEST(Xxtea, KnownAnswers) {
  struct Case {
    TextureKey key;
    std::vector<uint32_t> plain;
    std::vector<uint32_t> cipher;
  };
  const Case cases[] = {
      {{{0, 0, 0, 0}}, {0, 0}, {0x053704ab, 0x575d8c80}},
      {{{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}},
       {0x11111111, 0x22222222, 0x33333333},
       {0xbe10fe5e, 0x4f74b2c2, 0x3c1f9983}},
      {{{0xDEADBEEF, 0x0BADF00D, 0xCAFEBABE, 0x8BADF00D}},
       {1, 2, 3, 4, 5, 6, 7},
       {0x0dbc9389, 0x53f6a260, 0x0b932855, 0xb13766dd, 0xadd0b582, 0x4b19394d, 0xde7c4d97}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> v = c.plain;
    engine::xxteaEncrypt(v.data(), v.size(), c.key);
    EXPECT_EQ(v, c.cipher);
    engine::xxteaDecrypt(v.data(), v.size(), c.key);
    EXPECT_EQ(v, c.plain);
  }
}

std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

uint32_t le32(const std::vector<uint8_t>& v, size_t at) {
  return static_cast<uint32_t>(v[at]) | (static_cast<uint32_t>(v[at + 1]) << 8) |
         (static_cast<uint32_t>(v[at + 2]) << 16) | (static_cast<uint32_t>(v[at + 3]) << 24);
}

const TextureKey kKey{{0x1A2B3C4D, 0x5E6F7081, 0x92A3B4C5, 0xD6E7F809}};

TEST(TextureContainer, RoundTripsPlainAndEncrypted) {
  // Random bytes barely compress, so the payload sizes cover every padding
  // remainder; the repeated text compresses to a tiny payload.
  std::vector<std::vector<uint8_t>> inputs;
  for (size_t n : {1u, 2u, 3u, 4u, 5u, 63u, 1000u}) inputs.push_back(randomBytes(n, static_cast<unsigned>(n)));
  inputs.push_back(std::vector<uint8_t>(5000, 'a'));
  for (const auto& input : inputs) {
    for (bool encrypt : {false, true}) {
      const auto file = engine::encodeTextureContainer(input, encrypt, kKey);
      ASSERT_GE(file.size(), 16u);
      EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FCTX");
      EXPECT_EQ(file[4], 1);
      EXPECT_EQ(file[5], encrypt ? 1 : 0);
      EXPECT_EQ(file[6] | file[7], 0);
      EXPECT_EQ(le32(file, 8), input.size());
      const uint32_t payload = le32(file, 12);
      if (encrypt) {
        const size_t padded = std::max<size_t>(8, (payload + 3) / 4 * 4);
        EXPECT_EQ(file.size(), 16 + padded) << "payload size field must be the unpadded size";
      } else {
        EXPECT_EQ(file.size(), 16 + payload);
        EXPECT_EQ(file[16], 0x78) << "plain payload is a zlib stream";
      }
      std::string error;
      auto back = engine::decodeTextureContainer(file.data(), file.size(), kKey, &error);
      ASSERT_TRUE(back) << input.size() << (encrypt ? " encrypted: " : " plain: ") << error;
      EXPECT_EQ(*back, input);
    }
  }
}

TEST(TextureContainer, PlainNeedsNoKey) {
  const auto input = randomBytes(300, 1);
  const auto file = engine::encodeTextureContainer(input, false);
  auto back = engine::decodeTextureContainer(file.data(), file.size(), std::nullopt);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, input);
}

TEST(TextureContainer, EncryptedRejectsMissingOrWrongKey) {
  const auto input = randomBytes(300, 2);
  const auto file = engine::encodeTextureContainer(input, true, kKey);
  std::string error;
  EXPECT_FALSE(engine::decodeTextureContainer(file.data(), file.size(), std::nullopt, &error));
  EXPECT_NE(error.find("key"), std::string::npos) << error;

  TextureKey wrong = kKey;
  wrong.words[3] ^= 1;
  error.clear();
  EXPECT_FALSE(engine::decodeTextureContainer(file.data(), file.size(), wrong, &error));
  EXPECT_FALSE(error.empty());
}

TEST(TextureContainer, RejectsDamagedFiles) {
  const auto input = randomBytes(500, 3);
  const auto good = engine::encodeTextureContainer(input, true, kKey);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  for (size_t keep : {size_t{0}, size_t{3}, size_t{15}, size_t{16}, size_t{20}, good.size() - 1}) {
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(keep))});
  }
  auto patched = [&](size_t at, uint8_t value) {
    auto f = good;
    f[at] = value;
    return f;
  };
  cases.push_back({"bad magic", patched(0, 'X')});
  cases.push_back({"bad version", patched(4, 2)});
  cases.push_back({"size field off by one", patched(8, static_cast<uint8_t>(good[8] + 1))});
  cases.push_back({"huge size field", patched(11, 0xFF)});
  cases.push_back({"payload bit flip", patched(40, static_cast<uint8_t>(good[40] ^ 0x10))});
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::decodeTextureContainer(c.file.data(), c.file.size(), kKey, &error))
        << c.what << " (" << c.file.size() << " bytes)";
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(TextureKey, ParsesConfigHexWords) {
  EXPECT_EQ(engine::parseTextureKey({"0x1A2B3C4D", "5e6f7081", "0X92A3B4C5", "0"}),
            (TextureKey{{0x1A2B3C4D, 0x5E6F7081, 0x92A3B4C5, 0}}));
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"1", "2", "3"},
      {"1", "2", "3", "4", "5"},
      {"1", "2", "3", ""},
      {"1", "2", "3", "0x"},
      {"1", "2", "3", "123456789"},  // more than 32 bits
      {"1", "2", "3", "12g4"},
      {"1", "2", "3", "-1"},
  };
  for (const auto& words : bad) EXPECT_FALSE(engine::parseTextureKey(words)) << words.size();
}

}  // namespace
