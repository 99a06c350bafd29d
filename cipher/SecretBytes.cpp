#include "cipher/SecretBytes.h"

#include "platform/PixtarnError.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

void StartSodium() {
    if (sodium_init() < 0)
        throw PixtarnError("Die Verschlüsselungsbibliothek libsodium lässt sich nicht starten.");
}

SecretBytes::SecretBytes(std::size_t size) : FSize(size) {
    StartSodium();
    // sodium_malloc locks the pages, keeps them out of core dumps and puts guard pages around them.
    FBytes = static_cast<unsigned char*>(sodium_malloc(size == 0 ? 1 : size));
    if (FBytes == nullptr)
        throw std::bad_alloc();
    WipeBytes(FBytes, size == 0 ? 1 : size);
}

SecretBytes::SecretBytes(std::string_view bytes) : SecretBytes(bytes.size()) {
    if (!bytes.empty())
        std::memcpy(FBytes, bytes.data(), bytes.size());
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : FBytes(std::exchange(other.FBytes, nullptr)), FSize(std::exchange(other.FSize, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    std::swap(FBytes, other.FBytes);
    std::swap(FSize, other.FSize);
    return *this;
}

SecretBytes::~SecretBytes() {
    // sodium_free wipes the bytes before it unlocks and releases them.
    if (FBytes != nullptr)
        sodium_free(FBytes);
}

void WipeBytes(void* bytes, std::size_t size) {
    sodium_memzero(bytes, size);
}

void WipeString(std::string& text) {
    WipeBytes(text.data(), text.capacity());
    text.clear();
}
