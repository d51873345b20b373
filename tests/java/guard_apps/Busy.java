// The plain jar the guard's options are shown to work on: it does what the
// loader does at its start (management, a cipher and a MAC keyed and used, a
// lambda, a class defined from bytes, a proxy of an interface), so a
// metaspace threshold is crossed and method handle classes are made.
import java.io.ByteArrayOutputStream;
import java.io.InputStream;
import java.lang.reflect.Proxy;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public final class Busy {
    public static void main(String[] args) throws Exception {
        Runnable report = () -> System.out.println("start options: "
                + java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments().size());
        report.run();
        byte[] key = new byte[16];
        Cipher cipher = Cipher.getInstance("AES/CBC/PKCS5Padding");
        cipher.init(Cipher.DECRYPT_MODE, new SecretKeySpec(key, "AES"), new IvParameterSpec(key));
        Mac mac = Mac.getInstance("HmacSHA256");
        mac.init(new SecretKeySpec(key, "HmacSHA256"));
        mac.doFinal(key);
        Runnable proxy = (Runnable) Proxy.newProxyInstance(Busy.class.getClassLoader(),
                new Class<?>[] {Runnable.class}, (self, method, arguments) -> null);
        proxy.run();
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (InputStream in = Busy.class.getResourceAsStream("Busy$Defined.class")) {
            for (int b = in.read(); b >= 0; b = in.read()) {
                bytes.write(b);
            }
        }
        byte[] code = bytes.toByteArray();
        Class<?> defined = new ClassLoader(null) {
            Class<?> define() {
                return defineClass("Busy$Defined", code, 0, code.length);
            }
        }.define();
        System.out.println("defined " + defined.getName() + " with " + code.length + " bytes, " + args.length);
    }

    static final class Defined {
    }
}
