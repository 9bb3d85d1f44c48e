package com.qv.zk;

import java.io.ByteArrayOutputStream;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.ByteBuffer;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.CodingErrorAction;
import java.nio.charset.StandardCharsets;
import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.Base64;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import javax.crypto.Cipher;
import javax.crypto.SecretKeyFactory;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.PBEKeySpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The cipher of the fields the game keeps or sends enciphered. The web service deciphers and
 * enciphers the same fields, so the format is fixed:
 *
 * key = PBKDF2-HMAC-SHA256(UTF-8 of modulus, UTF-8 of "nuvora-field-cipher|" + exponent,
 * 50000 iterations, 32 bytes); a field is standard Base64 (padded, one line) of the version byte
 * 1, a fresh 12-byte nonce, and the AES-256-GCM ciphertext of the UTF-8 text with its 16-byte tag,
 * no associated data.
 *
 * Both directions answer "" instead of failing: the game reads "" as "nothing there", and an
 * exception must never cross back into it.
 */
public final class FieldCipher {
    private FieldCipher() {}

    private static final byte VERSION = 1;
    private static final int NONCE_BYTES = 12;
    private static final int TAG_BITS = 128;
    private static final int ITERATIONS = 50000;
    private static final String SALT_PREFIX = "nuvora-field-cipher|";
    private static final int SMALLEST = 1 + NONCE_BYTES + TAG_BITS / 8;

    private static final SecureRandom random = new SecureRandom();
    // The derivation is slow on purpose: once per key pair and process.
    private static final Map<String, SecretKeySpec> keys = new ConcurrentHashMap<>();

    public static String encrypt(String text, String modulus, String exponent) {
        try {
            SecretKeySpec key = key(modulus, exponent);
            if (key == null) return "";
            byte[] nonce = new byte[NONCE_BYTES];
            random.nextBytes(nonce);
            Cipher aes = Cipher.getInstance("AES/GCM/NoPadding");
            aes.init(Cipher.ENCRYPT_MODE, key, new GCMParameterSpec(TAG_BITS, nonce));
            byte[] sealed = aes.doFinal(utf8(text == null ? "" : text));
            ByteBuffer out = ByteBuffer.allocate(1 + NONCE_BYTES + sealed.length);
            out.put(VERSION).put(nonce).put(sealed);
            return Base64.getEncoder().encodeToString(out.array());
        } catch (Throwable e) {
            return "";
        }
    }

    public static String decrypt(String text, String modulus, String exponent) {
        try {
            if (text == null || text.isEmpty()) return "";
            SecretKeySpec key = key(modulus, exponent);
            if (key == null) return "";
            byte[] field = Base64.getDecoder().decode(text);
            // Only the one spelling encrypt() writes: padded, nothing after the data.
            if (!Base64.getEncoder().encodeToString(field).equals(text)) return "";
            if (field.length < SMALLEST || field[0] != VERSION) return "";
            Cipher aes = Cipher.getInstance("AES/GCM/NoPadding");
            aes.init(Cipher.DECRYPT_MODE, key,
                     new GCMParameterSpec(TAG_BITS, field, 1, NONCE_BYTES));
            byte[] plain = aes.doFinal(field, 1 + NONCE_BYTES, field.length - 1 - NONCE_BYTES);
            return StandardCharsets.UTF_8.newDecoder()
                    .onMalformedInput(CodingErrorAction.REPORT)
                    .onUnmappableCharacter(CodingErrorAction.REPORT)
                    .decode(ByteBuffer.wrap(plain))
                    .toString();
        } catch (Throwable e) {
            // Not Base64, a failed tag, not UTF-8 inside: all the same to the game.
            return "";
        }
    }

    /** Null when either key string is empty: without both there is no key. */
    private static SecretKeySpec key(String modulus, String exponent)
            throws GeneralSecurityException, CharacterCodingException {
        if (modulus == null || modulus.isEmpty() || exponent == null || exponent.isEmpty())
            return null;
        // The length keeps "a|b" + "c" apart from "a" + "b|c".
        String id = modulus.length() + ":" + modulus + "|" + exponent;
        SecretKeySpec known = keys.get(id);
        if (known != null) return known;
        SecretKeySpec derived = derive(modulus, exponent);
        SecretKeySpec raced = keys.putIfAbsent(id, derived);
        return raced != null ? raced : derived;
    }

    private static SecretKeySpec derive(String modulus, String exponent)
            throws GeneralSecurityException, CharacterCodingException {
        // The JDK's PBKDF2 takes the password as chars and hashes their UTF-8 bytes.
        char[] password = modulus.toCharArray();
        PBEKeySpec spec = new PBEKeySpec(password, utf8(SALT_PREFIX + exponent), ITERATIONS, 256);
        try {
            byte[] raw = SecretKeyFactory.getInstance("PBKDF2WithHmacSHA256")
                    .generateSecret(spec).getEncoded();
            SecretKeySpec key = new SecretKeySpec(raw, "AES");
            Arrays.fill(raw, (byte) 0);
            return key;
        } finally {
            spec.clearPassword();
            Arrays.fill(password, '\0');
        }
    }

    private static byte[] utf8(String s) throws CharacterCodingException {
        // Strict: a lone surrogate is an error here, not a silent '?'.
        ByteBuffer b = StandardCharsets.UTF_8.newEncoder()
                .onMalformedInput(CodingErrorAction.REPORT)
                .onUnmappableCharacter(CodingErrorAction.REPORT)
                .encode(java.nio.CharBuffer.wrap(s));
        byte[] out = new byte[b.remaining()];
        b.get(out);
        return out;
    }

    /**
     * encrypt|decrypt MODULUS EXPONENT TEXT: prints the answer on one line, in UTF-8. TEXT "-"
     * reads the text from standard input instead (its UTF-8 bytes, as they are).
     */
    public static void main(String[] args) throws IOException {
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true,
                                          StandardCharsets.UTF_8);
        if (args.length != 4 || !(args[0].equals("encrypt") || args[0].equals("decrypt"))) {
            System.err.println("usage: FieldCipher encrypt|decrypt MODULUS EXPONENT TEXT|-");
            System.exit(2);
        }
        String text = args[3];
        if (text.equals("-")) {
            ByteArrayOutputStream in = new ByteArrayOutputStream();
            System.in.transferTo(in);
            text = in.toString(StandardCharsets.UTF_8);
        }
        out.println(args[0].equals("encrypt") ? encrypt(text, args[1], args[2])
                                              : decrypt(text, args[1], args[2]));
    }
}
