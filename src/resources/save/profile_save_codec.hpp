#pragma once
// Turns the profile's JSON text into the bytes of a save file and back. Phones (OS name "Android" or
// "iOS") write "QMENC1" + a fresh 16-byte IV + AES-256-CBC cipher text (PKCS#7) under a random per-device
// key kept beside the save; every other platform writes the JSON text itself. Every reader accepts both.
// The codec keeps no state in memory.
//
// Each file function also comes in a form that takes a DiskContext: the files resolved and the platform's
// choice made on the main thread beforehand, and the warnings kept instead of logged, so that the profile
// store's writer thread can run it while the main thread goes on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/crypto.hpp"
#include "engine/core/files.hpp"
#include "engine/core/json.hpp"

class ProfileSaveCodec {
public:
    static constexpr const char* MAGIC = "QMENC1";
    static constexpr size_t MAGIC_SIZE = 6;
    static constexpr size_t IV_SIZE = 16;
    static constexpr size_t BLOCK_SIZE = 16;
    static constexpr size_t KEY_SIZE = 32;
    static constexpr const char* DEVICE_KEY_PATH = "user://.profile_save_device_key";
    // A key file that was replaced is renamed to its name + this + the milliseconds since the epoch, never deleted.
    static constexpr const char* REPLACED_KEY_INFIX = ".replaced-";
    // Milliseconds since the epoch on the game's wall clock (Time::get_unix_time, which tests can hold
    // still): the stamp in the names of the files kept aside.
    static int64_t wall_clock_msec();
    // The first of `name_at(stamp)` for the stamps from wall_clock_msec() on that no file holds yet: a name
    // for a file kept aside that never lands on an older one kept within the same millisecond.
    template <class NameAt>
    static FileAccess::DiskPath unused_stamped_name(NameAt&& name_at) {
        int64_t stamp = wall_clock_msec();
        FileAccess::DiskPath name = name_at(stamp);
        while (FileAccess::exists(name)) name = name_at(++stamp);
        return name;
    }
    // A save file larger than this is not a profile; it is refused before it is read into memory.
    static constexpr int64_t MAX_FILE_BYTES = int64_t(64) << 20;

    static bool encrypt_on_write();

    struct DiskContext {
        FileAccess::DiskPath key_file;                // the device key's file
        bool encrypt = false;                         // encrypt_on_write() as the main thread answered it
        FileAccess::DiskPath art_cache_folder;        // the art cache's folder (it gives way to a save)
        std::vector<std::string>* warnings = nullptr; // null: each warning is logged at once
    };
    // The context of the main thread's roots and platform; warnings go to `warnings` when given.
    static DiskContext context(std::vector<std::string>* warnings = nullptr);
    static void warn(const DiskContext& ctx, std::string text);

    // The deepest nesting a profile may have; deeper text is refused by every reader.
    static constexpr int MAX_DEPTH = 512;
    // Compact on phones, one tab per level elsewhere; keys sorted either way. Indenting costs a tab per
    // level on every line, so a deeply nested profile can grow past MAX_FILE_BYTES only by its indent:
    // such a profile is written compact instead, which every reader accepts.
    static std::string stringify_profile(const Json& payload);
    // Whether a reader would accept this text as it would be written: nesting at most MAX_DEPTH, and the
    // file (with the phone's encryption) at most MAX_FILE_BYTES. False with the reason in `why`.
    static bool check_writable(std::string_view json_text, std::string* why = nullptr);
    static bool check_writable(std::string_view json_text, bool encrypt, std::string* why);
    // "" when the file is missing, unreadable or not a profile. With `parsed`, also hands out the parsed
    // object, so callers need not parse the text again; with `raw`, the file's bytes as read.
    static std::string read_file_text(std::string_view path, Json* parsed = nullptr);
    static std::string read_file_text(const FileAccess::DiskPath& file, const DiskContext& ctx, Json* parsed = nullptr,
                                      Bytes* raw = nullptr);
    // A read the system refused: the file it would not hand over (the save itself, or the device key that
    // opens an encrypted save), the file layer's words for it and the system's error number.
    struct ReadFailure {
        std::string file; // as the game names it: "user://.profile_save_device_key"
        std::string error;
        int code = 0;
    };
    // A read that tells a save that is not there, one that the system would not let the game read (no
    // right to it, too many open files, an I/O error, on the file or on the device key an encrypted file
    // needs: `failure` says which) and one that was read but is not a profile (broken, undecodable, too
    // large) apart. `text` gets the decoded text of a profile.
    enum class ReadOutcome { PROFILE, MISSING, READ_FAILED, NOT_A_PROFILE };
    static ReadOutcome read_profile_file(const FileAccess::DiskPath& file, const DiskContext& ctx, std::string* text,
                                         Json* parsed = nullptr, Bytes* raw = nullptr, ReadFailure* failure = nullptr);
    static ReadOutcome read_profile_file(std::string_view path, std::string* text, Json* parsed = nullptr,
                                         ReadFailure* failure = nullptr);
    // The decoded text of a file without the JSON object test, for comparing a file just written with the
    // text it was written from. "" when the file is missing or does not decode.
    static std::string read_file_decoded(std::string_view path);
    static std::string read_file_decoded(const FileAccess::DiskPath& file, const DiskContext& ctx);
    // Checks the text (check_writable), encodes it for this platform and writes "<path>.tmp"; the
    // temporary file is read back and must decode to the same text before it is renamed over the file,
    // so a failed check keeps the old file. A write that meets a full disk makes the art cache give way
    // (its files are dropped) and is tried once more: the save always wins over the cache. When that
    // rename fails, the "direct write" goes through a
    // second temporary name, "<path>.direct.tmp", checked the same way: the only copy of a save is never
    // truncated in place. False when nothing usable was written, with the cause in `cause` (the file
    // layer's error, or why the text could not be written); `check_failed` tells a refused text or a
    // failed read-back from a file error.
    static bool write_file_text(std::string_view path, std::string_view json_text, std::string* cause = nullptr,
                                bool* check_failed = nullptr);
    static bool write_file_text(const FileAccess::DiskPath& file, std::string_view json_text, const DiskContext& ctx,
                                std::string* cause = nullptr, bool* check_failed = nullptr);
    static constexpr const char* DIRECT_TEMP_SUFFIX = ".direct.tmp";
    // The JSON text of a profile, or "" when the bytes are not a readable profile.
    static std::string decode_payload(const Bytes& data, Json* parsed = nullptr);
    static std::string decode_payload(const Bytes& data, const DiskContext& ctx, Json* parsed = nullptr);
    static std::string decode_payload_unchecked(const Bytes& data);
    static std::string decode_payload_unchecked(const Bytes& data, const DiskContext& ctx);
    // True when the bytes have the encrypted layout: the magic, the IV and whole blocks of cipher text.
    static bool is_encrypted_layout(const Bytes& data);
    // True when `key` decrypts the encrypted bytes to a JSON object (the key a save was written under).
    static bool decodes_with_key(const Bytes& data, const Bytes& key);
    // True when the device key reads the start of the encrypted bytes as a profile's text ("{" and a key
    // or "}"): the file was written under this key and is damaged further on, not written under another
    // key. False for any other bytes, and when the device key cannot be had as it stands.
    static bool starts_under_device_key(const Bytes& data);
    // True when a file error of FileAccess says the file could not be opened at all (nothing was written).
    static bool is_open_failure(const std::string& file_error);
    // True when a file error of FileAccess says the disk (or the user's quota on it) is full.
    static bool is_disk_full(const std::string& file_error);
    // The encrypted layout for the text; empty when there is no usable device key (the reason in `why`).
    static Bytes encode_encrypted(std::string_view plaintext, std::string* why = nullptr);
    static Bytes encode_encrypted(std::string_view plaintext, const DiskContext& ctx, std::string* why);

    enum class KeyStatus { OK, CREATED, REPLACED, CANNOT_STORE, READ_FAILED };
    // The device key. A missing key file is created with a new random key (CREATED); one that was read and
    // is not exactly 32 bytes long (or is too long to read) is renamed aside and replaced by a new key
    // (REPLACED): saves encrypted under the old key then read as damaged, and the store keeps them aside.
    // A key file the system would not hand over (no right to it, too many open files, an I/O error) says
    // nothing of its bytes: READ_FAILED, with `failure` filled, and nothing is moved or made. CANNOT_STORE
    // when no new key could be stored. One thread at a time reads or makes the key, so two threads never
    // make two different keys.
    static KeyStatus get_device_key(Bytes& key, ReadFailure* failure = nullptr);
    static KeyStatus get_device_key(const DiskContext& ctx, Bytes& key, ReadFailure* failure = nullptr);
};
