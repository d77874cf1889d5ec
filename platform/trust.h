// What lets the program tell its own installation logs from any other: a
// per-user secret key, a keyed hash (HMAC-SHA256) and small records kept
// per user. On Windows the key lives under HKCU\Software\KVET only in the
// form CryptProtectData gives it, and the records are values beside it.
// Natively a recorder stands in: a fixed key, records in memory, and hooks
// for the tests.
#ifndef KVET_TRUST_PLATFORM_H
#define KVET_TRUST_PLATFORM_H

#include <stddef.h>

#define TRUST_KEY_SIZE 32
#define TRUST_MAC_SIZE 32
// The longest key PlatformHmacSha256 takes: SHA-256's block.
#define TRUST_KEY_LIMIT 64

// Implemented in trust_win.cpp, trust_posix.cpp.

// The per-user secret key: 256 random bits from the system's cryptographic
// generator, made and kept on first use. Returns 1, or 0 when it can be
// neither read nor made.
int PlatformTrustKey(unsigned char key[TRUST_KEY_SIZE]);

// HMAC-SHA256 of data under a key of at most TRUST_KEY_LIMIT bytes.
// Returns 1 on success.
int PlatformHmacSha256(const unsigned char *key, size_t keySize, const void *data, size_t size,
                       unsigned char mac[TRUST_MAC_SIZE]);

// Records: binary values named by text, beside the key. Store creates or
// replaces one; Load copies one into data (at most size bytes) and sets
// *length, returning 0 when it is missing, larger than size or unreadable;
// Delete returns 1 when the record is gone (or was never there).
int PlatformStoreRecord(const char *name, const unsigned char *data, size_t size);
int PlatformLoadRecord(const char *name, unsigned char *data, size_t size, size_t *length);
int PlatformDeleteRecord(const char *name);

#if !defined(_WIN32)
// Implemented in trust_posix.cpp.
// The native recorder's hooks: forget every record, and make every store
// and delete fail (as a registry that refuses writes) until told otherwise.
void TrustRecorderReset(void);
void TrustRecorderFailWrites(int fail);
#endif

#endif
