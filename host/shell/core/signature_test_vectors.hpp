/*
 * Fixed minisign-format public keys and signatures, all base64 text, for tests of the signature
 * reader and of check_signed_release. The first group pairs kKey and kOtherKey with signatures
 * whose trusted comment, per the note below, names no version or platform. The second group all
 * come from kReleaseKey and differ in what their trusted comments name. Each value is inline
 * constexpr, so every test file that includes this header shares one definition, and each
 * string_view points at a literal with static storage, so it never dangles.
 */
#pragma once
// Signatures made by the release signing helper (e2e/lib/update-signing.mjs, node's Ed25519), so
// tests check the format against a signer written apart from the reader. All sign kMessage; the
// trusted comment is "timestamp:1718000000<TAB>file:Moxlin-1.0.36-x86_64.AppImage".
#include <string_view>

namespace moxlin::shell::core::signature_vectors {

// Every vector signs exactly these bytes, trailing newline included; adding or dropping a single
// byte makes each signature fail to verify.
inline constexpr std::string_view kMessage = "the bytes of an installer\n";
// Adjacent string literals are joined at compile time with nothing between them, so the source
// line break adds no character to the key text; a split must fall only between encoded characters.
inline constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDc4QjE4MjRGMDMyMTM0N0QKUldSOU5DRURUNEt4ZUlK"
    "TWhSNlh0U1ZSQ3pLUm95dER1WVg2RG4vbkJjYWVuUkI1SE9MVFNJa1UK";
// A second public key in the same text format as kKey; a signature made with one of the two keys
// does not verify against the other.
inline constexpr std::string_view kOtherKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDk0QjY5RUI5MEQ1NzJCQTIKUldTaUsxY051WjYybENT"
    "N2xmNGI4THRkTS9MbU10eWorYXVMemhqNFA1RGpVS2RUZm9uanhGdnQK";
// Its trusted comment carries only the timestamp and file fields, so check_signed_release rejects
// it as signed "as version (none) for (none)".
inline constexpr std::string_view kLegacySignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUldSOU5DRURUNEt4ZVBw"
    "ODRtMG1EK3FSSTNLdWZIdXhvbUg1am1zVFNEU0dlWGQ2V3JuYzBqUm9WdkxLbzlNZG5DbUdSelcyNS9Ka1NYK0lXS3hjbk83"
    "cHBlZ1lPL0tuK1F3PQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKeG82LzdVemllWU5FMmxackFRVHdUeWlBMW5SaEx2R1ZZUDNMQ1FGVWNLZHVEczcxNHRJTWN3WUtx"
    "Y0pKL2NpdEdML0pNQ3hKRzVZQWwzL0tqQVBtRHc9PQo=";
inline constexpr std::string_view kPrehashedSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVSOU5DRURUNEt4ZU1w"
    "cGFZVlI1LzFoc05YdnVMNFlkNnR5RG9aYlpzODhlTEFsMW1mQnBrWWhzWndQMFJQSWE2RWZ6WjZlZDdEVEM3aldQVWljaExm"
    "NlFxZ1A2RlhaQmdJPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKMmNaM2h6Mzd1RC9YNHU3c0NCcml4Szc4Q1g2bk9XTFlQYUdLL0tnclpSaXhiaTNQWEFQbXc2ckF0"
    "N2RWUnFNLzVGQ2kzOEdmblFpQUhxd0lDSWlQQnc9PQo=";
inline constexpr std::string_view kOtherKeySignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTaUsxY051WjYybEZE"
    "dFJ5T0U0VW1heHQyTjdLem5iMFlTSzhJT0dpQlFCbGJoVW85Mkp6YVUxdU1McFlUMXVPL1gzTUowS3JIUVZzbFltdVBscVJN"
    "TnZzcThCd2tGYUEwPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKeDBOa2RzSlR3eVhBUXBMcmVHZkJKSDRMR3gyZFFiMDVUbEIwY0MxdWowZ3c5eWgxZ0tGME42YzlO"
    "MWdIa3AzL21rdGMrOFVtK2FHQ0FkTnBFRTJWQ0E9PQo=";
inline constexpr std::string_view kTamperedCommentSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVSOU5DRURUNEt4ZU1w"
    "cGFZVlI1LzFoc05YdnVMNFlkNnR5RG9aYlpzODhlTEFsMW1mQnBrWWhzWndQMFJQSWE2RWZ6WjZlZDdEVEM3aldQVWljaExm"
    "NlFxZ1A2RlhaQmdJPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxOTE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKMmNaM2h6Mzd1RC9YNHU3c0NCcml4Szc4Q1g2bk9XTFlQYUdLL0tnclpSaXhiaTNQWEFQbXc2ckF0"
    "N2RWUnFNLzVGQ2kzOEdmblFpQUhxd0lDSWlQQnc9PQo=";
inline constexpr std::string_view kForgedKeyIdSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVSOU5DRURUNEt4ZUZE"
    "dFJ5T0U0VW1heHQyTjdLem5iMFlTSzhJT0dpQlFCbGJoVW85Mkp6YVUxdU1McFlUMXVPL1gzTUowS3JIUVZzbFltdVBscVJN"
    "TnZzcThCd2tGYUEwPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKeDBOa2RzSlR3eVhBUXBMcmVHZkJKSDRMR3gyZFFiMDVUbEIwY0MxdWowZ3c5eWgxZ0tGME42YzlO"
    "MWdIa3AzL21rdGMrOFVtK2FHQ0FkTnBFRTJWQ0E9PQo=";

// Signatures as the release pipeline makes them, with the version and platform in the trusted
// comment, by another key (kReleaseKey), all over kMessage. Trusted comments, after
// "timestamp:1718000000<TAB>file:Moxlin-1.0.36-x86_64.AppImage": kReleaseSignature
// "<TAB>version:1.0.36<TAB>platform:linux-x86_64"; kDowngradeSignature version 1.0.30;
// kOtherPlatformSignature platform windows-x86_64; kUnnamedReleaseSignature nothing more;
// kReleaseTamperedSignature is kReleaseSignature with its comment edited to version 1.0.37.
inline constexpr std::string_view kReleaseKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDI4NTFFMzI2OEExMUIwOUQKUldTZHNCR0tKdU5SS0NO"
    "d1lTaDFiRjdNVFhlNzlod1ZKc25OYUVzU1FGcmxMTXpRamMrdzc0NWcK";
// Its comment names version 1.0.36 and platform linux-x86_64, so check_signed_release(comment,
// "1.0.36", "linux-x86_64") succeeds; any other offered version or platform fails by exact string
// comparison.
inline constexpr std::string_view kReleaseSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTZHNCR0tKdU5SS09C"
    "QVpIMDhWTkxWODNYUTRsMkxBUXp1Y2s2V1RqWCtkd0JtNnpCMXVvSzR2eGliMzJqc1Zia3BhdGhBUWRUZ3k0Yk5VNHFKc3BO"
    "dVJkTW43Z2dsUndBPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UJdmVyc2lvbjoxLjAuMzYJcGxhdGZvcm06bGludXgteDg2XzY0Ck1haE5oY3YyM1FHSmFnRG5rdi9B"
    "eURpRnVnU3lsdWYxNHg3SHk3bmpXVUhhbXA5Yjl5cysydXZVQzBzamRFRkxMZ1BMNHU0MXZNd2MwaVlJeUFQSkFBPT0K";
// Offered as 1.0.36, this fails with "...signed as version 1.0.30 for linux-x86_64, not as version
// 1.0.36 for linux-x86_64."
inline constexpr std::string_view kDowngradeSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTZHNCR0tKdU5SS09C"
    "QVpIMDhWTkxWODNYUTRsMkxBUXp1Y2s2V1RqWCtkd0JtNnpCMXVvSzR2eGliMzJqc1Zia3BhdGhBUWRUZ3k0Yk5VNHFKc3BO"
    "dVJkTW43Z2dsUndBPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UJdmVyc2lvbjoxLjAuMzAJcGxhdGZvcm06bGludXgteDg2XzY0CkllSTZyQ1B1YXlhMWhwYUFieVdF"
    "VEdEZWErUUZpdUVxUjJEK05NQlZLMHJpNXA1N1lOTzl5S0hZRmh1d3JBdWtVSEo2UEJLYUxlSHhDaVhPQVkyYUFBPT0K";
// Key and bytes are right, but a linux-x86_64 build compares "windows-x86_64" with "linux-x86_64"
// and rejects it.
inline constexpr std::string_view kOtherPlatformSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTZHNCR0tKdU5SS09C"
    "QVpIMDhWTkxWODNYUTRsMkxBUXp1Y2s2V1RqWCtkd0JtNnpCMXVvSzR2eGliMzJqc1Zia3BhdGhBUWRUZ3k0Yk5VNHFKc3BO"
    "dVJkTW43Z2dsUndBPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UJdmVyc2lvbjoxLjAuMzYJcGxhdGZvcm06d2luZG93cy14ODZfNjQKcFNyWTdTVVBHOGFiVDk4K29q"
    "YnBaeTBDcHNLZWdGZGFjN01vY0gzdDQ2N2FXSnAwVDJBWXhaNzJzK3FzNCs0cDRQbDdyblZHUy8vdi9KdlRINXRBQ2c9PQo=";
// With neither field present, named() returns "(none)" for both, which equals no real version or
// platform, so it is rejected.
inline constexpr std::string_view kUnnamedReleaseSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTZHNCR0tKdU5SS09C"
    "QVpIMDhWTkxWODNYUTRsMkxBUXp1Y2s2V1RqWCtkd0JtNnpCMXVvSzR2eGliMzJqc1Zia3BhdGhBUWRUZ3k0Yk5VNHFKc3BO"
    "dVJkTW43Z2dsUndBPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UKZG12eDVTUWQ3WmkrNEpoUHl3THhiWnJQQ2RnNml4Q0MyVkFyTnJJV0liRzZSanlqL2RQRDFYdG0w"
    "Mks3OE1nNXU2cU1FSWZ6dXhVVU42NExWc001Qmc9PQo=";
// The minisign global signature covers the trusted comment, so after editing the comment to
// version 1.0.37 without re-signing, verification fails even when 1.0.37 is the offered version.
inline constexpr std::string_view kReleaseTamperedSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIHRoZSBNb3hsaW4gcmVsZWFzZSBrZXkKUlVTZHNCR0tKdU5SS09C"
    "QVpIMDhWTkxWODNYUTRsMkxBUXp1Y2s2V1RqWCtkd0JtNnpCMXVvSzR2eGliMzJqc1Zia3BhdGhBUWRUZ3k0Yk5VNHFKc3BO"
    "dVJkTW43Z2dsUndBPQp0cnVzdGVkIGNvbW1lbnQ6IHRpbWVzdGFtcDoxNzE4MDAwMDAwCWZpbGU6TW94bGluLTEuMC4zNi14"
    "ODZfNjQuQXBwSW1hZ2UJdmVyc2lvbjoxLjAuMzcJcGxhdGZvcm06bGludXgteDg2XzY0Ck1haE5oY3YyM1FHSmFnRG5rdi9B"
    "eURpRnVnU3lsdWYxNHg3SHk3bmpXVUhhbXA5Yjl5cysydXZVQzBzamRFRkxMZ1BMNHU0MXZNd2MwaVlJeUFQSkFBPT0K";

}  // namespace moxlin::shell::core::signature_vectors
