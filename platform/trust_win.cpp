// Win32 side of the per-user key and the records: values under
// HKCU\Software\KVET, the key stored only as CryptProtectData protects it
// for this user, the hashing done by BCrypt (HMAC through a hash object,
// which Windows 7 has; not BCryptHash).
#include "platform/trust.h"
#include "platform/platform.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
#include <string.h>

#define TRUST_REGISTRY_KEY "Software\\KVET"
// Not a hex digest, so never a record's name.
#define KEY_VALUE_NAME "LogKey"
// Ties the protected key to this use: a blob another program protected for
// the same user does not unprotect as it.
static const char KeyEntropy[] = "KVET installation log key";

// A protected 32-byte key takes a few hundred bytes.
#define PROTECTED_KEY_LIMIT 2048

static HKEY OpenTrustKey(REGSAM access, int create)
{
    HKEY key = NULL;
    LONG status = create ? RegCreateKeyExA(HKEY_CURRENT_USER, TRUST_REGISTRY_KEY, 0, NULL, 0,
                                           access, NULL, &key, NULL)
                         : RegOpenKeyExA(HKEY_CURRENT_USER, TRUST_REGISTRY_KEY, 0, access, &key);
    return status == ERROR_SUCCESS ? key : NULL;
}

// Sizes go to the registry and BCrypt as 32-bit counts.
static int FitsDword(size_t size)
{
    return size == (DWORD)size;
}

static DATA_BLOB Entropy(void)
{
    DATA_BLOB entropy = {(DWORD)(sizeof KeyEntropy - 1), (BYTE *)KeyEntropy};
    return entropy;
}

// The key from its protected form; 0 when the blob is not one this user
// protected for this use, or does not hold a key.
static int UnprotectKey(BYTE *blob, DWORD size, unsigned char key[TRUST_KEY_SIZE])
{
    DATA_BLOB in = {size, blob}, out = {0, NULL}, entropy = Entropy();
    if (!CryptUnprotectData(&in, NULL, &entropy, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return 0;
    int ok = out.cbData == TRUST_KEY_SIZE;
    if (ok)
        memcpy(key, out.pbData, TRUST_KEY_SIZE);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return ok;
}

// A fresh key, kept protected and flushed to disk before it is used.
static int MakeKey(HKEY registry, unsigned char key[TRUST_KEY_SIZE])
{
    if (!PlatformRandomBytes(key, TRUST_KEY_SIZE))
        return 0;
    DATA_BLOB in = {TRUST_KEY_SIZE, key}, out = {0, NULL}, entropy = Entropy();
    if (!CryptProtectData(&in, NULL, &entropy, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return 0;
    int ok = RegSetValueExA(registry, KEY_VALUE_NAME, 0, REG_BINARY, out.pbData, out.cbData) ==
                 ERROR_SUCCESS &&
             RegFlushKey(registry) == ERROR_SUCCESS;
    LocalFree(out.pbData);
    return ok;
}

int PlatformTrustKey(unsigned char key[TRUST_KEY_SIZE])
{
    HKEY registry = OpenTrustKey(KEY_QUERY_VALUE | KEY_SET_VALUE, 1);
    if (!registry)
        return 0;
    BYTE blob[PROTECTED_KEY_LIMIT];
    DWORD type = 0, size = sizeof blob;
    int ok = RegQueryValueExA(registry, KEY_VALUE_NAME, NULL, &type, blob, &size) == ERROR_SUCCESS &&
             type == REG_BINARY && UnprotectKey(blob, size, key);
    // Missing, or a value that is no key of this user's (written by
    // something else): a new key, which nothing outside can know. Records
    // made under the old one stop verifying.
    if (!ok)
        ok = MakeKey(registry, key);
    RegCloseKey(registry);
    return ok;
}

int PlatformHmacSha256(const unsigned char *key, size_t keySize, const void *data, size_t size,
                       unsigned char mac[TRUST_MAC_SIZE])
{
    BCRYPT_ALG_HANDLE algorithm = NULL;
    BCRYPT_HASH_HANDLE hash = NULL;
    if (keySize > TRUST_KEY_LIMIT || !FitsDword(size))
        return 0;
    int ok = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, NULL,
                                                        BCRYPT_ALG_HANDLE_HMAC_FLAG)) &&
             BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, NULL, 0, (PUCHAR)key, (ULONG)keySize,
                                             0)) &&
             BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)data, (ULONG)size, 0)) &&
             BCRYPT_SUCCESS(BCryptFinishHash(hash, mac, TRUST_MAC_SIZE, 0));
    if (hash)
        BCryptDestroyHash(hash);
    if (algorithm)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    return ok;
}

// A record is flushed before the log it vouches for replaces the old one,
// so that not even a power cut between the two leaves a log without it.
int PlatformStoreRecord(const char *name, const unsigned char *data, size_t size)
{
    HKEY registry = OpenTrustKey(KEY_SET_VALUE, 1);
    if (!registry)
        return 0;
    int ok = FitsDword(size) &&
             RegSetValueExA(registry, name, 0, REG_BINARY, data, (DWORD)size) == ERROR_SUCCESS &&
             RegFlushKey(registry) == ERROR_SUCCESS;
    RegCloseKey(registry);
    return ok;
}

int PlatformLoadRecord(const char *name, unsigned char *data, size_t size, size_t *length)
{
    HKEY registry = OpenTrustKey(KEY_QUERY_VALUE, 0);
    if (!registry)
        return 0;
    DWORD type = 0, got = FitsDword(size) ? (DWORD)size : 0xFFFFFFFFu;
    int ok = RegQueryValueExA(registry, name, NULL, &type, data, &got) == ERROR_SUCCESS &&
             type == REG_BINARY;
    RegCloseKey(registry);
    if (ok)
        *length = got;
    return ok;
}

int PlatformDeleteRecord(const char *name)
{
    HKEY registry = NULL;
    LONG status = RegOpenKeyExA(HKEY_CURRENT_USER, TRUST_REGISTRY_KEY, 0, KEY_SET_VALUE, &registry);
    if (status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND;
    status = RegDeleteValueA(registry, name);
    RegCloseKey(registry);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
