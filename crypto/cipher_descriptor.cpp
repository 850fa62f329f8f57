#include "crypto/cipher_descriptor.h"

const CipherDescriptor Cast5Cipher = {
    "CAST5", 3, 8, 16, 128, 4, Cast5KeySetup, Cast5Encrypt, Cast5Decrypt, Cast5Wash,
};
