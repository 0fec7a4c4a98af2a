#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/crypto.hpp"
#include "engine/core/files.hpp"

namespace {
TEST(Crypto, Aes256CbcMatchesThePublishedVector) {
    // NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt), first two blocks.
    Bytes key = Crypto::from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    Bytes iv = Crypto::from_hex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = Crypto::from_hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    Bytes cipher;
    // Padding is off, so two blocks of plain text give exactly the vector's 32 bytes; with padding
    // a third block would follow. The second block also proves the chaining, since it depends on
    // the first block's cipher text.
    ASSERT_TRUE(Crypto::aes256_cbc_encrypt(key, iv, plain, false, cipher));
    EXPECT_EQ(Crypto::to_hex(cipher), "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    Bytes back;
    ASSERT_TRUE(Crypto::aes256_cbc_decrypt(key, iv, cipher, false, back));
    EXPECT_EQ(back, plain);
}

TEST(Crypto, Pkcs7RoundTripsEveryLengthAndRejectsAWrongKey) {
    Bytes key = Crypto::random_bytes(32), iv = Crypto::random_bytes(16);
    for (size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        Bytes plain(len, 0x5A), cipher, back;
        ASSERT_TRUE(Crypto::aes256_cbc_encrypt(key, iv, plain, true, cipher));
        // Padding adds 1 to 16 bytes, so a text that fills its last block gains a whole one: 15
        // bytes give 16, but 16 give 32, and an empty text gives 16.
        EXPECT_EQ(cipher.size(), (len / 16 + 1) * 16) << len;
        ASSERT_TRUE(Crypto::aes256_cbc_decrypt(key, iv, cipher, true, back));
        EXPECT_EQ(back, plain) << len;
    }
    Bytes cipher, back, other = Crypto::random_bytes(32);
    ASSERT_TRUE(Crypto::aes256_cbc_encrypt(key, iv, Crypto::to_bytes("secret progress"), true, cipher));
    // A wrong key almost always breaks the padding; when it does not, the text must still differ.
    bool ok = Crypto::aes256_cbc_decrypt(other, iv, cipher, true, back);
    if (ok) {
        EXPECT_NE(Crypto::to_string(back), "secret progress");
    }
    std::string why;
    // A key one byte short of the 32 that AES-256 takes must be refused, not filled up.
    EXPECT_FALSE(Crypto::aes256_cbc_encrypt(Bytes(31), iv, Bytes(16), true, cipher, &why));
    EXPECT_FALSE(why.empty());
    // CBC cipher text comes in whole blocks of 16, so 15 bytes cannot be one. Leaving out the
    // reason pointer must be allowed too.
    EXPECT_FALSE(Crypto::aes256_cbc_decrypt(key, iv, Bytes(15), true, back));
}

// What counts is where a path ends up, not whether it holds "..": a/../b.json stays inside the
// root, a/../../escape ends one level above it. Absolute paths, other schemes, relative paths and
// backslashes are refused outright.
TEST(Files, PathsThatLeaveTheirRootAreRefused) {
    struct Case {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"user://a/b.json", true},        {"user://a/../b.json", true}, {"user://../escape", false},
        {"user://a/../../escape", false}, {"res://x/../../y", false},   {"/etc/passwd", false},
        {"file:///etc/passwd", false},    {"relative/path", false},     {"user://a\\..\\b", false},
    };
    for (const auto& c : cases) {
        std::string error;
        std::string real = FileAccess::globalize(c.path, &error);
        EXPECT_EQ(!real.empty(), c.allowed) << c.path;
        if (!c.allowed) {
            EXPECT_FALSE(error.empty()) << c.path;
        }
    }
    // "." and empty parts drop out and ".." takes away the part before it, here c, which leaves
    // a/b/d.
    EXPECT_EQ(FileAccess::normalize("res://a/./b//c/../d"), "res://a/b/d");
    EXPECT_EQ(FileAccess::normalize("res://../a"), "");
    EXPECT_FALSE(FileAccess::write_text("res://written.txt", "no"));
}

TEST(Files, AtomicWriteReplacesWholeOrLeavesTheOldFile) {
    ASSERT_TRUE(FileAccess::write_atomic("user://save.json", "old"));
    ASSERT_TRUE(FileAccess::write_atomic("user://save.json", "new"));
    std::string text;
    ASSERT_TRUE(FileAccess::read_text("user://save.json", text));
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(FileAccess::exists("user://save.json.tmp"));

    // A folder where the temporary file should go makes the write fail; the old file must survive.
    std::string real = FileAccess::globalize("user://save.json");
    std::filesystem::create_directory(real + ".tmp");
    std::string error;
    EXPECT_FALSE(FileAccess::write_atomic("user://save.json", "lost", &error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(FileAccess::read_text("user://save.json", text));
    EXPECT_EQ(text, "new");
    // The user folder is left as it was found.
    std::error_code ec;
    // A folder left under the temporary name would make the next atomic write to this path fail.
    std::filesystem::remove(real + ".tmp", ec);
    std::filesystem::remove(real, ec);
}

// The callback runs after the temporary file is written and before it takes the old one's place.
// Its refusal must keep the old file, remove the temporary one and pass its reason on to the
// caller.
TEST(Files, ACheckedAtomicWriteLooksAtTheNewFileBeforeItReplacesTheOldOne) {
    ASSERT_TRUE(FileAccess::write_atomic("user://checked.json", "old"));
    struct Case {
        bool accept;
        const char* expected; // the file after the write
    };
    // The refusal has to come first: it leaves "old" in place, which the accepting case then
    // expects to find during its own check.
    for (const Case& c : {Case{false, "old"}, Case{true, "new"}}) {
        std::string seen_path, seen_text, old_at_check, error;
        const bool ok = FileAccess::write_atomic_checked(
            "user://checked.json", "new",
            [&](const std::string& temp, std::string* why) {
                // The callback only records; the comparisons come after the call, so they also
                // fail if it was never run.
                seen_path = temp;
                FileAccess::read_text(temp, seen_text);
                FileAccess::read_text("user://checked.json", old_at_check);
                if (!c.accept) *why = "looked wrong";
                return c.accept;
            },
            &error);
        EXPECT_EQ(ok, c.accept);
        // The check saw the new bytes in the temporary file while the old file was still in place.
        EXPECT_EQ(seen_path, "user://checked.json.tmp");
        EXPECT_EQ(seen_text, "new");
        EXPECT_EQ(old_at_check, "old");
        std::string text;
        ASSERT_TRUE(FileAccess::read_text("user://checked.json", text));
        EXPECT_EQ(text, c.expected);
        EXPECT_FALSE(FileAccess::exists("user://checked.json.tmp"));
        if (!c.accept) {
            EXPECT_NE(error.find("looked wrong"), std::string::npos) << error;
        }
    }
}

TEST(Files, ListingIsSortedAndRecursiveListsFilesOnly) {
    // The folders list and sub are not made beforehand; write_text has to create them.
    ASSERT_TRUE(FileAccess::write_text("user://list/b.txt", "b"));
    ASSERT_TRUE(FileAccess::write_text("user://list/a.txt", "a"));
    ASSERT_TRUE(FileAccess::write_text("user://list/sub/c.txt", "c"));
    // Files and folders share one order by name. The plain listing names the folder itself, while
    // the recursive one leaves it out and gives its file by relative path.
    EXPECT_EQ(FileAccess::list_dir("user://list"), (std::vector<std::string>{"a.txt", "b.txt", "sub"}));
    EXPECT_EQ(FileAccess::list_dir("user://list", true), (std::vector<std::string>{"a.txt", "b.txt", "sub/c.txt"}));
    // A missing file answers 0, so the large lower bound shows that a real time came back.
    EXPECT_GT(FileAccess::modified_time("user://list/a.txt"), 1600000000);
    EXPECT_EQ(FileAccess::modified_time("user://list/missing"), 0);
}
} // namespace
