#pragma once
// Signatures made by the release signing helper (e2e/lib/update-signing.mjs, node's Ed25519), so
// tests check the format against a signer written apart from the reader. All sign kMessage; the
// trusted comment is "timestamp:1718000000<TAB>file:Moxlin-1.0.36-x86_64.AppImage".
#include <string_view>

namespace moxlin::shell::core::signature_vectors {

inline constexpr std::string_view kMessage = "the bytes of an installer\n";
inline constexpr std::string_view kKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDc4QjE4MjRGMDMyMTM0N0QKUldSOU5DRURUNEt4ZUlK"
    "TWhSNlh0U1ZSQ3pLUm95dER1WVg2RG4vbkJjYWVuUkI1SE9MVFNJa1UK";
inline constexpr std::string_view kOtherKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDk0QjY5RUI5MEQ1NzJCQTIKUldTaUsxY051WjYybENT"
    "N2xmNGI4THRkTS9MbU10eWorYXVMemhqNFA1RGpVS2RUZm9uanhGdnQK";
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

}  // namespace moxlin::shell::core::signature_vectors
