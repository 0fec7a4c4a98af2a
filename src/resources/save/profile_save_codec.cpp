/*
 * Turns profile text into save file bytes and back, and carries out the checked disk reads and
 * writes around that. Reads go from the size-limited file read through decode, which tells
 * encrypted bytes from plain JSON by their first bytes, gets the device key when one is needed,
 * strips the padding and, if asked, parses the text. Writes go from the size and depth check
 * through optional encryption to a temporary file, which is read back through the same decoder
 * before it replaces the save. Everything a call depends on travels in a DiskContext; the only
 * state shared between calls is the mutex around the key file and the files themselves. An empty
 * string or empty byte vector stands for failure throughout, so an empty text never counts as a
 * save.
 */
#include "src/resources/save/profile_save_codec.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/file_safety.hpp"
#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/render/art_disk_cache.hpp"

namespace {

// Returns a view into the caller's characters, so it is valid only as long as they are. The cast
// to unsigned char is needed because isspace is undefined for negative char values, which UTF-8
// bytes can be.
std::string_view trim_view(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

constexpr int MAX_DEPTH = ProfileSaveCodec::MAX_DEPTH;

// True when the text, trimmed, is a JSON object; the object goes to `parsed` when asked. The depth is
// checked by a quick scan first, so the full parse can run without a per-value callback.
bool parses_to_object(std::string_view text, Json* parsed, std::string& reason) {
    text = trim_view(text);
    if (JsonUtil::nesting_depth(text) > MAX_DEPTH) {
        reason = "nesting deeper than " + std::to_string(MAX_DEPTH);
        return false;
    }
    // With exceptions off, broken input comes back as a discarded value, so that test has to come
    // before any look at the value's type.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        reason = "not valid JSON";
        return false;
    }
    if (!value.is_object()) {
        reason = std::string("the top level is a JSON ") + value.type_name() + ", not an object";
        return false;
    }
    // Reached only after every test has passed, so a caller's object keeps its earlier content
    // when the text is refused.
    if (parsed) *parsed = std::move(value);
    return true;
}

const char* const DECRYPT_FAILED = "ProfileSaveCodec: Encrypted profile save could not be decrypted.";

// Returns the empty string that decode uses for failure, so a caller can warn and give up in one
// statement.
std::string fail_encrypted(const ProfileSaveCodec::DiskContext& ctx, const std::string& detail) {
    ProfileSaveCodec::warn(ctx, std::string(DECRYPT_FAILED) + " (" + detail + ")");
    return "";
}

// Held while the device key is read or made.
std::mutex g_device_key_mutex;

} // namespace

// The names are compared exactly. The answer governs writing only: decode looks at the bytes, so a
// plain save is still readable on a phone and an encrypted one elsewhere.
bool ProfileSaveCodec::encrypt_on_write() {
    const std::string name = OS::get_name();
    return name == "Android" || name == "iOS";
}

// The overloads without a DiskContext build a new one through here on each call, with no warning
// list, so their warnings are logged at once.
ProfileSaveCodec::DiskContext ProfileSaveCodec::context(std::vector<std::string>* warnings) {
    DiskContext ctx;
    ctx.key_file = FileAccess::resolve(DEVICE_KEY_PATH);
    ctx.encrypt = encrypt_on_write();
    ctx.art_cache_folder = FileAccess::resolve(ArtDiskCache::FOLDER);
    ctx.warnings = warnings;
    return ctx;
}

// The context is const but the list it points to is not, and nothing locks it: a list must not be
// filled by two threads at the same time.
void ProfileSaveCodec::warn(const DiskContext& ctx, std::string text) {
    if (ctx.warnings) {
        ctx.warnings->push_back(std::move(text));
    } else {
        push_warning(text);
    }
}

std::string ProfileSaveCodec::stringify_profile(const Json& payload) {
    if (encrypt_on_write()) return JsonUtil::stringify(payload, false);
    std::string pretty = JsonUtil::stringify(payload, true);
    // Without encryption the file is exactly the text, so its length can be held against the file
    // limit directly. A text of exactly MAX_FILE_BYTES still passes, as it does in check_writable.
    if (int64_t(pretty.size()) <= MAX_FILE_BYTES) return pretty;
    push_warning("ProfileSaveCodec: the indented profile would be " + std::to_string(pretty.size()) +
                 " bytes, past the read limit; it is written without indent");
    return JsonUtil::stringify(payload, false);
}

bool ProfileSaveCodec::check_writable(std::string_view json_text, std::string* why) {
    return check_writable(json_text, encrypt_on_write(), why);
}

// Works out the encrypted size without encrypting. 100 bytes of text give 6 + 16 + (100 / 16 + 1)
// * 16 = 134 bytes; 96 bytes give 134 as well, because a text that fills its blocks still gets a
// whole block of padding. This must stay in step with the layout built by encode_encrypted.
bool ProfileSaveCodec::check_writable(std::string_view json_text, bool encrypt, std::string* why) {
    // The phone's file is the magic, the IV and the text padded to whole blocks.
    const int64_t file_size = encrypt ? int64_t(MAGIC_SIZE + IV_SIZE + (json_text.size() / BLOCK_SIZE + 1) * BLOCK_SIZE)
                                      : int64_t(json_text.size());
    if (file_size > MAX_FILE_BYTES) {
        if (why) {
            *why = "the save would be " + std::to_string(file_size) + " bytes, larger than the " +
                   std::to_string(MAX_FILE_BYTES) + " a save may be";
        }
        return false;
    }
    if (JsonUtil::nesting_depth(json_text) > MAX_DEPTH) {
        if (why) *why = "the profile nests deeper than " + std::to_string(MAX_DEPTH) + " levels";
        return false;
    }
    return true;
}

ProfileSaveCodec::KeyStatus ProfileSaveCodec::get_device_key(Bytes& key, ReadFailure* failure) {
    return get_device_key(context(), key, failure);
}

int64_t ProfileSaveCodec::wall_clock_msec() { return int64_t(std::floor(Time::get_unix_time() * 1000.0)); }

// Reads the key file and, unless the read itself was refused, replaces a missing or unusable one.
// `key` is cleared first and filled only with a key that is on disk, so it is empty after
// READ_FAILED and CANNOT_STORE.
ProfileSaveCodec::KeyStatus ProfileSaveCodec::get_device_key(const DiskContext& ctx, Bytes& key, ReadFailure* failure) {
    key.clear();
    if (failure) *failure = ReadFailure{};
    // Held to the end of the function, not just for the read: otherwise two threads could both
    // find the file missing and the second write would replace the key the first had already used.
    const std::lock_guard<std::mutex> hold(g_device_key_mutex);
    const FileAccess::DiskPath& file = ctx.key_file;
    std::string error;
    int code = 0;
    Bytes bytes;
    // The limit is 32 * 64 = 2048 bytes rather than 32, so a file of, say, 40 bytes is read and
    // its real length can be given in the warning below.
    const FileSafety::ReadStatus read = FileSafety::read_file(file, bytes, &error, int64_t(KEY_SIZE) * 64, &code);
    if (read == FileSafety::ReadStatus::OK && bytes.size() == KEY_SIZE) {
        key = std::move(bytes);
        return KeyStatus::OK;
    }
    if (read == FileSafety::ReadStatus::FAILED) {
        // The system refused the read (no right to it, too many open files, an I/O error): that says
        // nothing of the key's bytes, which may be the only way into the player's saves. Replacing it
        // would make every save on the device unreadable, so nothing is moved or made; the caller stops.
        warn(ctx, "ProfileSaveCodec: the device key file " + file.path + " could not be read (" + error +
                      "); it is left as it is and no new key is made");
        if (failure) *failure = ReadFailure{file.path, error, code};
        return KeyStatus::READ_FAILED;
    }
    // Two cases arrive here with a file present: one that was read with the wrong length, and one
    // past the read limit. A missing file skips the rename and ends as CREATED.
    const bool replacing = read != FileSafety::ReadStatus::MISSING;
    if (replacing) {
        // A key file that was read and is not a key (the wrong length) is replaced by a new key: saves
        // encrypted under the old one can no longer be read (the store keeps them aside), but the game
        // saves again. The old file is renamed beside it, never deleted; a name already taken (two
        // replacements within a millisecond) moves on, so no old key is renamed over.
        const FileAccess::DiskPath aside = unused_stamped_name([&file](int64_t stamp) {
            return FileAccess::with_suffix(file, REPLACED_KEY_INFIX + std::to_string(stamp));
        });
        std::string kept_error;
        const bool kept = FileAccess::rename(file, aside, &kept_error);
        warn(ctx, std::string("ProfileSaveCodec: the device key file is not ") + std::to_string(KEY_SIZE) +
                      " bytes long (" +
                      (read == FileSafety::ReadStatus::OK ? std::to_string(bytes.size()) + " bytes" : error) +
                      "); a new key replaces it, and saves encrypted under the old one cannot be read" +
                      (!kept ? " (the old file could not be kept: " + kept_error + ")"
                             : "; the old file is kept as " + aside.path));
    }
    Bytes fresh = Crypto::random_bytes(KEY_SIZE);
    // A short result is refused before anything is written, so a partial key never reaches the key
    // file.
    if (fresh.size() != KEY_SIZE) {
        warn(ctx, "ProfileSaveCodec: the secure random source failed; no device key was made");
        return KeyStatus::CANNOT_STORE;
    }
    // Only a view over `fresh`, so `fresh` may be moved into `key` only after the write has
    // finished.
    const std::string_view raw(reinterpret_cast<const char*>(fresh.data()), fresh.size());
    if (!FileAccess::write_atomic(file, raw, &error)) {
        // A key that does not outlive the run would leave this run's saves unreadable at the next start,
        // so encrypted writes are refused instead.
        warn(ctx, "ProfileSaveCodec: cannot store a new device key (" + error + "); encrypted saves are refused");
        return KeyStatus::CANNOT_STORE;
    }
    key = std::move(fresh);
    return replacing ? KeyStatus::REPLACED : KeyStatus::CREATED;
}

Bytes ProfileSaveCodec::encode_encrypted(std::string_view plaintext, std::string* why) {
    return encode_encrypted(plaintext, context(), why);
}

// An empty result means refusal and cannot be mistaken for output: even an empty text encodes to 6
// + 16 + 16 = 38 bytes.
Bytes ProfileSaveCodec::encode_encrypted(std::string_view plaintext, const DiskContext& ctx, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return Bytes{};
    };
    Bytes key;
    ReadFailure key_failure;
    const KeyStatus status = get_device_key(ctx, key, &key_failure);
    if (status == KeyStatus::READ_FAILED) {
        if (why) *why = "the device key could not be read: " + key_failure.error;
        return Bytes{};
    }
    // CREATED and REPLACED go on like OK, since in both cases the new key is already stored and
    // the save can be opened with it later.
    if (status == KeyStatus::CANNOT_STORE) return refuse("no device key could be stored");
    // A new IV for each save makes the same text under the same key come out as different cipher
    // text. It is no secret, and is stored in the file because decryption needs it.
    Bytes iv = Crypto::random_bytes(IV_SIZE);
    if (iv.size() != IV_SIZE) {
        warn(ctx, "ProfileSaveCodec: the secure random source failed; the save was not encrypted");
        return refuse("the secure random source failed");
    }
    Bytes plain(plaintext.begin(), plaintext.end());
    // The count runs from 1 to 16 and is never 0: 100 bytes leave 4 over and get 12 bytes of value
    // 12, while 96 bytes get 16 bytes of value 16. The reader can therefore always take the last
    // byte as the count.
    const size_t pad = BLOCK_SIZE - (plain.size() % BLOCK_SIZE);
    plain.insert(plain.end(), pad, uint8_t(pad));
    Bytes cipher;
    std::string error;
    // The padding is already in `plain`, so the library's own is switched off; with both on, a
    // further block would be added and the size foretold by check_writable would be wrong.
    if (!Crypto::aes256_cbc_encrypt(key, iv, plain, /*pkcs7=*/false, cipher, &error)) {
        warn(ctx, "ProfileSaveCodec: encryption failed: " + error);
        return refuse("the encryption failed");
    }
    Bytes out;
    out.reserve(MAGIC_SIZE + IV_SIZE + cipher.size());
    out.insert(out.end(), MAGIC, MAGIC + MAGIC_SIZE);
    out.insert(out.end(), iv.begin(), iv.end());
    out.insert(out.end(), cipher.begin(), cipher.end());
    return out;
}

namespace {
// Declared ahead because the public wrappers below call it before its body. The default argument
// belongs here alone, as C++ does not allow it to be repeated at the definition.
std::string decode(const Bytes& data, Json* parsed, bool check_json, const ProfileSaveCodec::DiskContext& ctx,
                   ProfileSaveCodec::ReadFailure* key_failure = nullptr);
}

std::string ProfileSaveCodec::decode_payload(const Bytes& data, Json* parsed) {
    return decode(data, parsed, true, context());
}

std::string ProfileSaveCodec::decode_payload(const Bytes& data, const DiskContext& ctx, Json* parsed) {
    return decode(data, parsed, true, ctx);
}

std::string ProfileSaveCodec::decode_payload_unchecked(const Bytes& data) {
    return decode(data, nullptr, false, context());
}

std::string ProfileSaveCodec::decode_payload_unchecked(const Bytes& data, const DiskContext& ctx) {
    return decode(data, nullptr, false, ctx);
}

namespace {
// The text inside encrypted bytes (the layout checked by the caller) under `key`; "" with the reason in
// `why` when the key does not fit them or the padding is broken.
std::string decrypt_text(const Bytes& data, const Bytes& key, std::string& why) {
    using C = ProfileSaveCodec;
    // These offsets have no bounds check of their own; they hold because both callers test
    // is_encrypted_layout first.
    const Bytes iv(data.begin() + C::MAGIC_SIZE, data.begin() + C::MAGIC_SIZE + C::IV_SIZE);
    const Bytes cipher(data.begin() + C::MAGIC_SIZE + C::IV_SIZE, data.end());
    Bytes plain;
    std::string error;
    if (!Crypto::aes256_cbc_decrypt(key, iv, cipher, /*pkcs7=*/false, plain, &error)) {
        // The "start:" prefix is a marker for decode, which cuts it off and logs the rest
        // separately. Changing it here means changing it there too.
        why = "start:" + error;
        return "";
    }
    if (plain.empty() || plain.size() % C::BLOCK_SIZE != 0) {
        why = "bad padding";
        return "";
    }
    // The last byte says how many bytes to drop. Values outside 1 to 16 are refused before the
    // loop, which keeps the subtraction below from running past the start.
    const uint8_t pad = plain.back();
    if (pad < 1 || pad > C::BLOCK_SIZE || pad > plain.size()) {
        why = "bad padding";
        return "";
    }
    // With a last byte of 12, the last 12 bytes must all be 12. This does not prove the key: a
    // wrong one that happens to leave a final byte of 1 passes, roughly once in 256 tries, which
    // is why decodes_with_key parses the text as well.
    for (size_t i = plain.size() - pad; i < plain.size(); ++i) {
        if (plain[i] != pad) {
            why = "bad padding (wrong key or damaged file)";
            return "";
        }
    }
    plain.resize(plain.size() - pad);
    // An empty text needs its own reason, because the caller sees the same "" as for any other
    // failure and reports what stands in `why`.
    if (plain.empty()) {
        why = "nothing inside";
        return "";
    }
    return std::string(plain.begin(), plain.end());
}
} // namespace

// The size test comes first so that memcmp never reads past the end, and it is strict so that at
// least one cipher block follows the IV: 22 bytes are refused, 38 accepted, 39 refused.
bool ProfileSaveCodec::is_encrypted_layout(const Bytes& data) {
    return data.size() > MAGIC_SIZE + IV_SIZE && std::memcmp(data.data(), MAGIC, MAGIC_SIZE) == 0 &&
           (data.size() - MAGIC_SIZE - IV_SIZE) % BLOCK_SIZE == 0;
}

// Tries the key it is given, without touching the key file or logging anything, so several
// candidate keys can be tested against the same bytes.
bool ProfileSaveCodec::decodes_with_key(const Bytes& data, const Bytes& key) {
    if (!is_encrypted_layout(data) || key.size() != KEY_SIZE) return false;
    std::string why;
    const std::string text = decrypt_text(data, key, why);
    std::string reason;
    return !text.empty() && parses_to_object(text, nullptr, reason);
}

bool ProfileSaveCodec::starts_under_device_key(const Bytes& data) {
    if (!is_encrypted_layout(data)) return false;
    Bytes key;
    // Only a key that was already on disk can have encrypted these bytes. One reported as CREATED
    // or REPLACED was made during this very call, so it gives false.
    if (get_device_key(key) != KeyStatus::OK) return false;
    // CBC: the first block of text is the first cipher block decrypted, laid over the IV.
    const Bytes iv(data.begin() + MAGIC_SIZE, data.begin() + MAGIC_SIZE + IV_SIZE);
    // Exactly one block is enough, because in CBC the first block of text depends on no later
    // cipher bytes; damage further on cannot change the answer. The layout test guarantees that
    // this block exists.
    const Bytes first(data.begin() + MAGIC_SIZE + IV_SIZE, data.begin() + MAGIC_SIZE + IV_SIZE + BLOCK_SIZE);
    Bytes plain;
    // Padding removal must stay off: the first block is usually not the last one and then ends in
    // ordinary text.
    if (!Crypto::aes256_cbc_decrypt(key, iv, first, /*pkcs7=*/false, plain) || plain.size() != BLOCK_SIZE) return false;
    std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
    auto skip_space = [&text] {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    };
    skip_space();
    if (text.empty() || text.front() != '{') return false;
    text.remove_prefix(1);
    skip_space();
    // Space is skipped twice so that indented text, such as a brace, a newline, a tab and a quote,
    // passes too. If the 16 bytes run out before a quote or closing brace is seen, the answer is
    // false.
    return !text.empty() && (text.front() == '"' || text.front() == '}');
}

namespace {
// `key_failure` (when given) hears of a device key the system would not hand over; its code stays 0 otherwise.
std::string decode(const Bytes& data, Json* parsed, bool check_json, const ProfileSaveCodec::DiskContext& ctx,
                   ProfileSaveCodec::ReadFailure* key_failure) {
    using C = ProfileSaveCodec;
    constexpr size_t MAGIC_SIZE = C::MAGIC_SIZE, IV_SIZE = C::IV_SIZE;
    const char* const MAGIC = C::MAGIC;
    using KeyStatus = C::KeyStatus;
    if (data.empty()) {
        C::warn(ctx, "ProfileSaveCodec: the save data is empty");
        return "";
    }
    // Looser than is_encrypted_layout on purpose of the message: a cut-off encrypted file, for
    // example one of 30 bytes, takes the encrypted path and is reported as a broken cipher text
    // instead of as bad JSON.
    const bool encrypted = data.size() >= MAGIC_SIZE + IV_SIZE && std::memcmp(data.data(), MAGIC, MAGIC_SIZE) == 0;
    if (!encrypted) {
        std::string text(data.begin(), data.end());
        std::string reason;
        if (check_json && !parses_to_object(text, parsed, reason)) {
            C::warn(ctx, "ProfileSaveCodec: the save data is not a JSON object: " + reason);
            return "";
        }
        // The text is returned untrimmed, since trimming happens only inside the JSON test. The
        // read-back after a write relies on getting every character back.
        return text;
    }

    if (!C::is_encrypted_layout(data)) {
        return fail_encrypted(ctx, "the cipher text is not a whole number of blocks");
    }
    Bytes key;
    C::ReadFailure refused;
    // A key that was just created or replaced is still tried. It does not fit older data, so such
    // a save normally fails on its padding or as JSON and counts as not a profile, rather than as
    // a refused read.
    const KeyStatus status = C::get_device_key(ctx, key, &refused);
    if (status == KeyStatus::READ_FAILED) {
        if (key_failure) *key_failure = refused;
        return fail_encrypted(ctx, "the device key could not be read");
    }
    if (status == KeyStatus::CANNOT_STORE) return fail_encrypted(ctx, "no usable device key");
    std::string why;
    std::string text = decrypt_text(data, key, why);
    if (text.empty()) {
        // rfind with position 0 is a "starts with" test, and substr(6) drops the six characters of
        // "start:".
        if (why.rfind("start:", 0) == 0) {
            C::warn(ctx, "ProfileSaveCodec: Profile save decrypt start failed: " + why.substr(6));
            return fail_encrypted(ctx, "decryption failed");
        }
        return fail_encrypted(ctx, why);
    }
    std::string reason;
    if (check_json && !parses_to_object(text, parsed, reason)) {
        return fail_encrypted(ctx, "not a JSON object: " + reason);
    }
    return text;
}
} // namespace

std::string ProfileSaveCodec::read_file_decoded(std::string_view path) {
    return read_file_decoded(FileAccess::resolve(path), context());
}

// Missing, oversized and unreadable files give "" without a warning; decoding can still warn. The
// limit is passed to the read again because the file may have grown since its size was asked.
std::string ProfileSaveCodec::read_file_decoded(const FileAccess::DiskPath& file, const DiskContext& ctx) {
    if (!FileAccess::exists(file) || FileAccess::file_size(file) > MAX_FILE_BYTES) return "";
    Bytes bytes;
    if (!FileAccess::read_bytes(file, bytes, nullptr, MAX_FILE_BYTES)) return "";
    return decode_payload_unchecked(bytes, ctx);
}

std::string ProfileSaveCodec::read_file_text(std::string_view path, Json* parsed) {
    return read_file_text(FileAccess::resolve(path), context(), parsed);
}

// Drops the outcome, so a missing file and a refused read look alike here; read_profile_file is
// the one to call when that difference matters.
std::string ProfileSaveCodec::read_file_text(const FileAccess::DiskPath& file, const DiskContext& ctx, Json* parsed,
                                             Bytes* raw) {
    std::string text;
    read_profile_file(file, ctx, &text, parsed, raw);
    return text;
}

ProfileSaveCodec::ReadOutcome ProfileSaveCodec::read_profile_file(std::string_view path, std::string* text,
                                                                  Json* parsed, ReadFailure* failure) {
    return read_profile_file(FileAccess::resolve(path), context(), text, parsed, nullptr, failure);
}

ProfileSaveCodec::ReadOutcome ProfileSaveCodec::read_profile_file(const FileAccess::DiskPath& file,
                                                                  const DiskContext& ctx, std::string* text,
                                                                  Json* parsed, Bytes* raw, ReadFailure* failure) {
    // Outputs are reset before the read so that no early return leaves an older call's values in
    // them. `parsed` is the exception: it changes only when a JSON object was found.
    if (raw) raw->clear();
    if (text) text->clear();
    if (failure) *failure = ReadFailure{};
    Bytes bytes;
    std::string error;
    int code = 0;
    switch (FileSafety::read_file(file, bytes, &error, MAX_FILE_BYTES, &code)) {
    case FileSafety::ReadStatus::MISSING: return ReadOutcome::MISSING;
    case FileSafety::ReadStatus::FAILED:
        warn(ctx, "ProfileSaveCodec: cannot read " + file.path + ": " + error);
        if (failure) *failure = ReadFailure{file.path, error, code};
        return ReadOutcome::READ_FAILED;
    case FileSafety::ReadStatus::TOO_LARGE:
        warn(ctx, "ProfileSaveCodec: " + file.path + " is larger than any profile (" + error + "); it is not read");
        return ReadOutcome::NOT_A_PROFILE;
    case FileSafety::ReadStatus::OK: break;
    }
    ReadFailure key_failure;
    std::string decoded = decode(bytes, parsed, true, ctx, &key_failure);
    // Handed out even when decoding failed, so the caller still has the bytes of a damaged save.
    // It has to come after decode, because the move empties `bytes`.
    if (raw) *raw = std::move(bytes);
    // decode returns "" for a refused key just as for broken data, so this test must come before
    // the one for an empty text; otherwise an intact save would be reported as NOT_A_PROFILE.
    if (key_failure.code != 0 || !key_failure.file.empty()) {
        // The file was read, but the key that opens it was not: nothing is known of what it holds.
        if (failure) *failure = std::move(key_failure);
        return ReadOutcome::READ_FAILED;
    }
    if (decoded.empty()) return ReadOutcome::NOT_A_PROFILE;
    if (text) *text = std::move(decoded);
    return ReadOutcome::PROFILE;
}

bool ProfileSaveCodec::write_file_text(std::string_view path, std::string_view json_text, std::string* cause,
                                       bool* check_failed) {
    return write_file_text(FileAccess::resolve(path), json_text, context(), cause, check_failed);
}

bool ProfileSaveCodec::write_file_text(const FileAccess::DiskPath& file, std::string_view json_text,
                                       const DiskContext& ctx, std::string* cause, bool* check_failed) {
    if (check_failed) *check_failed = false;
    auto fail = [cause](std::string why) {
        if (cause) *cause = std::move(why);
        return false;
    };
    std::string refused;
    // Done before any encoding or disk access, so a refused text leaves the existing save
    // untouched.
    if (!check_writable(json_text, ctx.encrypt, &refused)) {
        if (check_failed) *check_failed = true;
        warn(ctx, "ProfileSaveCodec: the save is not written, a reader would refuse it: " + refused);
        return fail(refused);
    }
    std::string payload;
    if (ctx.encrypt) {
        std::string why;
        const Bytes encoded = encode_encrypted(json_text, ctx, &why);
        if (encoded.empty()) return fail(why.empty() ? std::string("the save could not be encrypted") : why);
        payload.assign(encoded.begin(), encoded.end());
    } else {
        payload.assign(json_text);
    }
    // The read-back runs on the temporary file, before it replaces anything.
    bool read_back_failed = false;
    // Compares the decoded file with the original text, not with the payload. For an encrypted
    // save this reads the key file again, so it also shows that the stored key opens what was
    // written. The flag is needed because the write call itself returns only false and a message.
    const FileAccess::DiskCheck read_back = [json_text, &ctx, &read_back_failed](const FileAccess::DiskPath& temp,
                                                                                 std::string* why) {
        if (read_file_decoded(temp, ctx) == json_text) return true;
        read_back_failed = true;
        if (why) *why = "the file read back differs from the text written";
        return false;
    };
    std::string error;
    if (FileAccess::write_atomic_checked(file, payload, read_back, &error)) return true;
    // A failed comparison is left out, since freeing space would not mend it. The retry happens
    // once, and only if the cache really gave up some bytes.
    if (!read_back_failed && is_disk_full(error)) {
        const int64_t freed = ArtDiskCache::give_way(ctx.art_cache_folder);
        if (freed > 0) {
            warn(ctx, "ProfileSaveCodec: the disk is full (" + error + "); the art cache gave way (" +
                          std::to_string(freed) + " bytes) and the save is written again");
            // Cleared so that the tests below judge the second attempt and not the full disk of
            // the first.
            error.clear();
            if (FileAccess::write_atomic_checked(file, payload, read_back, &error)) return true;
        }
    }
    if (read_back_failed) {
        if (check_failed) *check_failed = true;
        warn(ctx, "ProfileSaveCodec: Profile save write verification failed: " + error);
        return fail(error);
    }
    // A file that cannot even be opened is the caller's to report; only errors after writing are logged here.
    if (is_open_failure(error)) return fail(error);
    // The route is chosen by the wording of the file layer's message, so "rename failed" there and
    // here must stay the same; any other error ends the save at this point.
    if (error.find("rename failed") == std::string::npos) {
        warn(ctx, "ProfileSaveCodec: Profile save temp write failed: " + error);
        return fail(error);
    }
    // The temporary file was complete but could not replace the save. Writing the save in place would
    // truncate the only copy first, so the direct write goes through a second temporary name instead.
    warn(ctx, "ProfileSaveCodec: Profile save rename failed: " + error + ", falling back to direct write.");
    std::string direct_error;
    if (!FileAccess::write_atomic_checked(file, payload, read_back, &direct_error, DIRECT_TEMP_SUFFIX)) {
        // The flag was still false when the fallback began, as a failed comparison returns
        // earlier, so here it speaks of this last attempt only.
        if (read_back_failed) {
            if (check_failed) *check_failed = true;
            warn(ctx, "ProfileSaveCodec: Profile save write verification failed: " + direct_error);
        } else if (!is_open_failure(direct_error)) {
            warn(ctx, "ProfileSaveCodec: Profile save direct write failed: " + direct_error);
        }
        return fail(direct_error);
    }
    return true;
}

// Looks for the system's own text for the two error numbers inside the message, so it works only
// while the file layer puts that text into its errors.
bool ProfileSaveCodec::is_disk_full(const std::string& file_error) {
    return file_error.find(std::strerror(ENOSPC)) != std::string::npos ||
           file_error.find(std::strerror(EDQUOT)) != std::string::npos;
}

// Also tied to the file layer's wording. write_file_text uses it to stay silent and leave the
// report to its caller, who gets the message in `cause`.
bool ProfileSaveCodec::is_open_failure(const std::string& file_error) {
    return file_error.find("cannot open for writing") != std::string::npos;
}
