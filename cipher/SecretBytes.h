// Bytes of a passphrase or key, held in locked memory outside core dumps and wiped when let go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class SecretBytes {
public:
    // size bytes of zero.
    explicit SecretBytes(std::size_t size);
    explicit SecretBytes(std::string_view bytes);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    unsigned char* data() { return FBytes; }
    const unsigned char* data() const { return FBytes; }
    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    std::string_view view() const { return {reinterpret_cast<const char*>(FBytes), FSize}; }

private:
    unsigned char* FBytes = nullptr;
    std::size_t FSize = 0;
};

// Overwrites the bytes in a way no optimisation leaves out: the one wipe of a secret, whatever holds it.
void WipeBytes(void* bytes, std::size_t size);

// Overwrites the string's whole buffer, spare capacity included, and empties it.
void WipeString(std::string& text);

// Wipes a string whichever way the scope that holds it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& secret) : FSecret(secret) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { WipeString(FSecret); }

private:
    std::string& FSecret;
};

// Starts libsodium once; throws PixtarnError when it cannot.
void StartSodium();
