/*
 * Exercises the codec that turns a profile into file bytes and back, on disk as well as in memory.
 * The fixture gives each test its own user folder and one sample profile, and a scoped platform
 * name switches writes between plain JSON and the encrypted form. Many tests go round the codec
 * with raw reads and writes, so that the bytes on disk, the device key file and the log are
 * checked independently of the code that made them. The later tests damage, withhold or block
 * files and check that a failed read gives empty text and a failed write leaves what was there.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/crypto.hpp"
#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "profile_test_support.hpp"
#include "save_fault_test_support.hpp"
#include "src/resources/save/profile_save_codec.hpp"

namespace {

// Tests that need std::filesystem reach the same file through dir.real with the bare file name, so
// the two spellings have to stay in step.
constexpr const char* SAVE = "user://player_inventory_save.json";

// The result of the read is dropped, so a failed read shows only in the size or content the caller
// compares afterwards.
Bytes read_all(const std::string& path) {
    Bytes out;
    FileAccess::read_bytes(path, out);
    return out;
}

// Puts bytes on disk without the codec. ASSERT_TRUE needs a function that returns void, and a
// failure leaves only this helper: the calling test goes on.
void write_raw(const std::string& path, const Bytes& bytes) { ASSERT_TRUE(FileAccess::write_bytes(path, bytes)); }

class ProfileSaveCodecTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so keys and saves written by one test
    // are not there for the next.
    ScopedUserDir dir;
    // Chosen to show formatting faults: version is listed before coins although it sorts after it,
    // the name is multi-byte text, and slots mixes a null with an object.
    const Json profile = {{"version", 1}, {"coins", 120}, {"name", "勇者"}, {"slots", {nullptr, {{"a", 1}}}}};
};

TEST_F(ProfileSaveCodecTest, DesktopWritesSortedTabIndentedPlainJson) {
    EXPECT_FALSE(ProfileSaveCodec::encrypt_on_write());
    const std::string text = ProfileSaveCodec::stringify_profile(profile);
    // One newline and one tab before the key prove both the line per key and the single level of
    // indent.
    EXPECT_NE(text.find("\n\t\"coins\": 120"), std::string::npos) << text;
    EXPECT_LT(text.find("\"coins\""), text.find("\"version\""));
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, text));
    EXPECT_EQ(Crypto::to_string(read_all(SAVE)), text);
    Json parsed;
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE, &parsed), text);
    EXPECT_EQ(parsed, profile);
    // The write goes through a temporary file beside the save, and a successful one must not leave
    // it there.
    EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".tmp"));
}

TEST_F(ProfileSaveCodecTest, PhoneWritesCompactEncryptedFileUnderANewDeviceKey) {
    ScopedOsName phone("Android");
    EXPECT_TRUE(ProfileSaveCodec::encrypt_on_write());
    const std::string text = ProfileSaveCodec::stringify_profile(profile);
    // These three searches prove the compact form only because no string in the sample profile
    // contains a blank, a newline or a tab.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, text));
    const Bytes file = read_all(SAVE);
    // The smallest encrypted file is 6 bytes of magic, 16 of IV and one 16-byte cipher block, 38
    // in all. Anything shorter would make the iterator arithmetic below run past the end.
    ASSERT_GE(file.size(), 38u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "QMENC1");
    EXPECT_EQ((file.size() - 22) % 16, 0u);
    // No key file existed before, so the write itself created it. AES-256 takes a key of exactly
    // 32 bytes.
    EXPECT_EQ(read_all(ProfileSaveCodec::DEVICE_KEY_PATH).size(), 32u);
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), text);
}

// Takes the file apart by offset and uses only the cipher primitive, so a layout change made in
// both the encoder and the decoder still fails here, where a round trip would pass.
TEST_F(ProfileSaveCodecTest, EncryptedLayoutDecodesByHand) {
    ScopedOsName phone("iOS");
    const std::string text = ProfileSaveCodec::stringify_profile(profile);
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, text));
    const Bytes file = read_all(SAVE);
    const Bytes key = read_all(ProfileSaveCodec::DEVICE_KEY_PATH);
    // Bytes 0 to 5 are the magic, 6 to 21 the IV, and everything from 22 on is cipher text.
    const Bytes iv(file.begin() + 6, file.begin() + 22);
    const Bytes cipher(file.begin() + 22, file.end());
    Bytes plain;
    // With padding removal switched off, the padding bytes stay in plain and can be checked one by
    // one.
    ASSERT_TRUE(Crypto::aes256_cbc_decrypt(key, iv, cipher, /*pkcs7=*/false, plain));
    ASSERT_FALSE(plain.empty());
    const uint8_t pad = plain.back();
    // The range is checked before pad is used as a length: a zero or a value above 16 would make
    // the loop and the resize below work on the wrong bytes.
    ASSERT_GE(pad, 1);
    ASSERT_LE(pad, 16);
    // PKCS#7 repeats the pad length as the value of each pad byte. A text of 20 bytes, for
    // example, becomes 32 bytes ending in twelve bytes of value 12.
    for (size_t i = plain.size() - pad; i < plain.size(); ++i) ASSERT_EQ(plain[i], pad);
    plain.resize(plain.size() - pad);
    EXPECT_EQ(Crypto::to_string(plain), text);
}

TEST_F(ProfileSaveCodecTest, HandMadeEncryptedFileIsReadOnDesktopAndPlainFileOnPhone) {
    // A file built outside the codec, from a known key and IV, as a phone would have written it.
    const Bytes key = Crypto::from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes iv = Crypto::from_hex("f0e0d0c0b0a090807060504030201000");
    // The key has to be in place before the codec first needs one, or it would create its own and
    // the file built here could not be opened.
    write_raw(ProfileSaveCodec::DEVICE_KEY_PATH, key);
    const std::string text = "{\"coins\":7,\"version\":1}";
    Bytes cipher;
    // The text is 23 bytes, so padding adds 9 and the cipher is 32 bytes long. With magic and IV
    // the whole file comes to 54 bytes.
    ASSERT_TRUE(Crypto::aes256_cbc_encrypt(key, iv, Crypto::to_bytes(text), /*pkcs7=*/true, cipher));
    Bytes file = Crypto::to_bytes("QMENC1");
    file.reserve(file.size() + iv.size() + cipher.size());
    file.insert(file.end(), iv.begin(), iv.end());
    file.insert(file.end(), cipher.begin(), cipher.end());
    write_raw(SAVE, file);
    // No phone name is set at this point, so the read recognises the encrypted form by the file's
    // own bytes and not by the platform.
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), text);

    // The desktop's next write uses its own plain form; a phone reads that too.
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, text));
    EXPECT_EQ(Crypto::to_string(read_all(SAVE)), text);
    // Declared this late on purpose: the write above must still run as the desktop, and only the
    // read below as a phone.
    ScopedOsName phone("Android");
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), text);
}

TEST_F(ProfileSaveCodecTest, PaddingFreshIvAndSurroundingWhitespace) {
    ScopedOsName phone("Android");
    const std::string sixteen = "{\"a\":\"12345678\"}"; // 16 bytes
    ASSERT_EQ(sixteen.size(), 16u);
    const Bytes first = ProfileSaveCodec::encode_encrypted(sixteen);
    // PKCS#7 pads even a text that already fills its block, so 16 bytes become 32. Without that
    // extra block the decoder could not tell text from padding.
    EXPECT_EQ(first.size(), 22u + 32u); // a whole block of padding
    const Bytes second = ProfileSaveCodec::encode_encrypted(sixteen);
    // Key and text are the same in both calls, so the difference comes from a new IV for each
    // encryption.
    EXPECT_NE(first, second);
    EXPECT_EQ(ProfileSaveCodec::decode_payload(first), sixteen);
    EXPECT_EQ(ProfileSaveCodec::decode_payload(second), sixteen);

    // Blanks around the JSON come back unchanged in both forms, so decoding must check the text
    // without trimming what it returns. The plain case also shows that a payload need not start
    // with a brace.
    const std::string spaced = "  \n{\"a\": 1}\n\t ";
    EXPECT_EQ(ProfileSaveCodec::decode_payload(ProfileSaveCodec::encode_encrypted(spaced)), spaced);
    EXPECT_EQ(ProfileSaveCodec::decode_payload(Crypto::to_bytes(spaced)), spaced);
}

TEST_F(ProfileSaveCodecTest, UnreadableSaveDataGivesEmptyTextWithAClassLog) {
    ScopedOsName phone("Android");
    const std::string valid = "{\"coins\":5,\"inventory_slots\":[null,{\"item_path\":\"res://x\"}]}";
    // The text is 60 bytes, padded to 64, so the encrypted payload is 22 + 64 = 86 bytes. The
    // damaged variants below are cut from it.
    const Bytes encrypted = ProfileSaveCodec::encode_encrypted(valid);
    ASSERT_FALSE(encrypted.empty());
    // A hundred thousand open brackets: the decoder has to give up at a depth limit, since
    // following each level by recursion could exhaust the stack.
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    Bytes binary;
    // The multiplier is odd, so the low byte runs through all 256 values, sixteen times over. The
    // sequence starts 0, 239, 222 and so never looks like the magic.
    for (int i = 0; i < 4096; ++i) binary.push_back(uint8_t((i * 7919) & 0xFF));
    Bytes magic_only = Crypto::to_bytes("QMENC1");
    // One byte short of the 22 that magic and IV take up, so it does not count as an encrypted
    // file and no decryption failure is logged.
    magic_only.resize(21, 0x41);
    Bytes ragged = encrypted;
    ragged.pop_back();
    Bytes bit_flip = encrypted;
    // In CBC mode a change in the last cipher block garbles the whole last plain block, which is
    // where the padding sits.
    bit_flip.back() ^= 0x55;

    struct Case {
        const char* name;
        Bytes data;
        // Tells apart the two kinds of refusal: true where the payload got as far as decryption,
        // false where another message must be logged instead.
        bool decrypt_log;
    };
    // The truncated encrypted case keeps one whole block, so its length alone looks right. That
    // block decrypts to text ending in the letter e, value 101, which cannot be a pad length. The
    // array, number and string cases are valid JSON, but a profile must be an object.
    const Case cases[] = {
        {"empty", {}, false},
        {"truncated plain", Crypto::to_bytes(valid.substr(0, valid.size() / 2)), false},
        {"binary", binary, false},
        {"array", Crypto::to_bytes("[1,2,3]"), false},
        {"number", Crypto::to_bytes("42"), false},
        {"string", Crypto::to_bytes("\"text\""), false},
        {"deeply nested", Crypto::to_bytes(deep), false},
        {"magic but 21 bytes", magic_only, false},
        {"truncated encrypted", Bytes(encrypted.begin(), encrypted.begin() + 22 + 16), true},
        {"cipher not whole blocks", ragged, true},
        {"damaged cipher", bit_flip, true},
        {"magic and iv only", Bytes(encrypted.begin(), encrypted.begin() + 22), true},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that the first entry looked at below was logged by this
        // case.
        LogCapture log;
        EXPECT_EQ(ProfileSaveCodec::decode_payload(c.data), "") << c.name;
        ASSERT_FALSE(log.entries().empty()) << c.name;
        EXPECT_EQ(log.entries().front().text.rfind("ProfileSaveCodec: ", 0), 0u) << c.name;
        EXPECT_EQ(log.contains("could not be decrypted"), c.decrypt_log) << c.name;
    }
}

TEST_F(ProfileSaveCodecTest, SaveUnderAnotherDevicesKeyIsUnreadable) {
    ScopedOsName phone("Android");
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":1}"));
    // The length is right, so the codec has no reason to replace this key. Only decryption can
    // reveal that it is the wrong one.
    const Bytes other_key(32, 0x42);
    write_raw(ProfileSaveCodec::DEVICE_KEY_PATH, other_key);
    LogCapture log;
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "");
    EXPECT_TRUE(log.contains("ProfileSaveCodec: Encrypted profile save could not be decrypted."));
    EXPECT_EQ(read_all(ProfileSaveCodec::DEVICE_KEY_PATH), other_key);
}

// A key file that is not 32 bytes long is replaced by a new key at the next encryption or decryption:
// the save under the old key then reads as unreadable (and is never touched here), writes work again,
// and the old key file is kept beside the new one.
TEST_F(ProfileSaveCodecTest, DamagedKeyFileIsReplacedAndKeptAside) {
    ScopedOsName phone("Android");
    // An empty file and the lengths just below and just above 32.
    for (size_t size : {size_t(0), size_t(31), size_t(33)}) {
        // From the second pass on, this write uses the sound key that the previous pass left
        // behind.
        ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":1}"));
        const Bytes save_before = read_all(SAVE);
        const Bytes damaged(size, 0x17);
        write_raw(ProfileSaveCodec::DEVICE_KEY_PATH, damaged);
        LogCapture log;
        EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "") << size;
        EXPECT_TRUE(log.contains("ProfileSaveCodec: the device key file is not 32 bytes long")) << size;
        EXPECT_EQ(read_all(SAVE), save_before) << size;
        const Bytes key = read_all(ProfileSaveCodec::DEVICE_KEY_PATH);
        EXPECT_EQ(key.size(), 32u) << size;
        bool kept = false;
        // The end of the kept file's name is not known here, so it is found by prefix and then by
        // content. Removing it lets the next pass find only its own.
        for (const std::string& name : FileAccess::list_dir("user://"))
            if (name.rfind(".profile_save_device_key.replaced-", 0) == 0 && read_all("user://" + name) == damaged) {
                kept = true;
                FileAccess::remove("user://" + name);
            }
        EXPECT_TRUE(kept) << size;
        EXPECT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":2}")) << size;
        EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "{\"coins\":2}") << size;
        // The write after the replacement goes on using the new key. A further replacement would
        // make the save just written unreadable.
        EXPECT_EQ(read_all(ProfileSaveCodec::DEVICE_KEY_PATH), key) << size;
    }
}

// Key files replaced in quick succession are each kept: none is renamed over an older one kept aside. The
// wall clock is held still, so every replacement falls in one millisecond, as a fast device's would.
TEST_F(ProfileSaveCodecTest, EveryReplacedKeyFileIsKeptHoweverFastTheyCome) {
    ScopedOsName phone("Android");
    // A scoped object, so the clock is released even when an ASSERT in the loop leaves the test
    // early.
    struct HeldClock {
        HeldClock() { Time::set_unix_time_override(1767225600.0); }
        ~HeldClock() { Time::set_unix_time_override(std::nullopt); }
    } held;
    constexpr int REPLACEMENTS = 40;
    for (int i = 0; i < REPLACEMENTS; ++i) {
        // Five bytes is the wrong length and forces a replacement, while the value i makes each of
        // the 40 files different from the others.
        write_raw(ProfileSaveCodec::DEVICE_KEY_PATH, Bytes(5, uint8_t(i)));
        Bytes key;
        ASSERT_EQ(ProfileSaveCodec::get_device_key(key), ProfileSaveCodec::KeyStatus::REPLACED);
    }
    // Collects contents, not names: one kept file renamed over another would lose its content and
    // bring the count below 40.
    std::set<std::string> kept;
    for (const std::string& name : save_fault_test::files_named(".profile_save_device_key.replaced-")) {
        const Bytes key = read_all("user://" + name);
        kept.insert(std::string(key.begin(), key.end()));
    }
    EXPECT_EQ(kept.size(), size_t(REPLACEMENTS));
}

// A key file the system will not hand over (no right to it, too many open files, an I/O error, at its
// open, its stat or its read) says nothing of its bytes: it is neither replaced nor joined by a new key,
// an encrypted save reads as refused (naming the key file and the error), and no write replaces the save.
TEST_F(ProfileSaveCodecTest, AKeyFileTheSystemWillNotHandOverIsLeftAsItIs) {
    ScopedOsName phone("Android");
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":1}"));
    const Bytes key_before = read_all(ProfileSaveCodec::DEVICE_KEY_PATH);
    const Bytes save_before = read_all(SAVE);
    // The whole listing is kept because a new key, a key set aside or a leftover temporary file
    // would each show up as an extra name.
    const std::vector<std::string> files_before = FileAccess::list_dir("user://");
    for (const char* step : {"open", "stat", "read"}) {
        for (const int error : {EACCES, EMFILE, EIO}) {
            SCOPED_TRACE(std::string(step) + ", " + std::strerror(error));
            save_fault_test::fail_step_of(".profile_save_device_key", step, error);
            Bytes key;
            ProfileSaveCodec::ReadFailure failure;
            EXPECT_EQ(ProfileSaveCodec::get_device_key(key, &failure), ProfileSaveCodec::KeyStatus::READ_FAILED);
            EXPECT_TRUE(key.empty());
            EXPECT_EQ(failure.file, ProfileSaveCodec::DEVICE_KEY_PATH);
            EXPECT_EQ(failure.code, error);
            std::string text;
            // Cleared so that the file and code checked below come from read_profile_file and not
            // from the call before it.
            failure = {};
            EXPECT_EQ(ProfileSaveCodec::read_profile_file(SAVE, &text, nullptr, &failure),
                      ProfileSaveCodec::ReadOutcome::READ_FAILED);
            EXPECT_EQ(failure.file, ProfileSaveCodec::DEVICE_KEY_PATH);
            EXPECT_EQ(failure.code, error);
            // Encrypting without the real key would mean making another one, so the write must
            // fail instead.
            EXPECT_FALSE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":2}"));
            // The hook has to go before the checks below, since they read the key file themselves
            // and would meet the same error.
            FileSafety::set_step_hook_for_tests(nullptr);
            EXPECT_EQ(read_all(ProfileSaveCodec::DEVICE_KEY_PATH), key_before);
            EXPECT_EQ(read_all(SAVE), save_before);
            EXPECT_EQ(FileAccess::list_dir("user://"), files_before);
        }
    }
    // After all nine combinations of step and error, the save still opens with its first key.
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "{\"coins\":1}");
}

TEST_F(ProfileSaveCodecTest, MissingKeyFileIsCreatedAndTheOldSaveStaysUnreadable) {
    ScopedOsName phone("Android");
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":1}"));
    const Bytes old_key = read_all(ProfileSaveCodec::DEVICE_KEY_PATH);
    ASSERT_TRUE(FileAccess::remove(ProfileSaveCodec::DEVICE_KEY_PATH));
    LogCapture log;
    // The read alone is enough to create a new key. Absence is treated differently from a key file
    // that exists but cannot be read.
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "");
    const Bytes new_key = read_all(ProfileSaveCodec::DEVICE_KEY_PATH);
    EXPECT_EQ(new_key.size(), 32u);
    EXPECT_NE(new_key, old_key);
}

TEST_F(ProfileSaveCodecTest, OversizedFileIsRefusedUnread) {
    {
        // The stream sits in its own scope so that it is closed, and its bytes are in the file,
        // before the file is resized.
        std::ofstream out(dir.real("player_inventory_save.json"), std::ios::binary);
        out << "{}";
    }
    // Grows the file to one byte past the limit without the test having to produce that much data.
    std::filesystem::resize_file(dir.real("player_inventory_save.json"),
                                 std::uintmax_t(ProfileSaveCodec::MAX_FILE_BYTES) + 1);
    LogCapture log;
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "");
    EXPECT_TRUE(log.contains("ProfileSaveCodec: "));
}

TEST_F(ProfileSaveCodecTest, WriteFailsWhenTheTemporaryFileCannotBeMadeAndKeepsTheOldSave) {
    ASSERT_TRUE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":1}"));
    // A folder that holds something can neither be opened as a file nor removed like an empty one,
    // so the temporary file cannot be created.
    std::filesystem::create_directories(dir.real("player_inventory_save.json.tmp") + "/blocker");
    LogCapture log;
    EXPECT_FALSE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":2}"));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.entries().empty()) << log.entries().front().text; // nothing was written: no message
    EXPECT_EQ(ProfileSaveCodec::read_file_text(SAVE), "{\"coins\":1}");
    EXPECT_EQ(ProfileSaveCodec::read_file_text("user://missing.json"), "");
}

TEST_F(ProfileSaveCodecTest, FailedRenameFallsBackToADirectWriteThroughASecondTemporaryFile) {
    // The save's name is taken by a folder: the rename fails, and so does the direct write's own rename
    // (it never truncates the save in place). Neither temporary file is left behind.
    std::filesystem::create_directories(dir.real("player_inventory_save.json") + "/inside");
    LogCapture log;
    // Receives the reason of the failure, which has to mention the rename as well as being logged.
    std::string cause;
    EXPECT_FALSE(ProfileSaveCodec::write_file_text(SAVE, "{\"coins\":2}", &cause));
    EXPECT_TRUE(log.contains("ProfileSaveCodec: Profile save rename failed: "));
    EXPECT_TRUE(log.contains(", falling back to direct write."));
    EXPECT_TRUE(log.contains("ProfileSaveCodec: Profile save direct write failed: "));
    EXPECT_NE(cause.find("rename failed"), std::string::npos) << cause;
    EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ".tmp"));
    EXPECT_FALSE(FileAccess::exists(std::string(SAVE) + ProfileSaveCodec::DIRECT_TEMP_SUFFIX));
    // Neither the rename nor the fallback may clear away what holds the save's name.
    EXPECT_TRUE(std::filesystem::is_directory(dir.real("player_inventory_save.json") + "/inside"));
}

} // namespace
