#include "appserver/ServerTlsContext.h"

#include "base/HostError.h"
#include "wire/TlsSocketStream.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/err.h>
#include <openssl/ssl.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString openSslReason()
{
    return QString::fromStdString(TlsSocketStream::lastError());
}

void requireReadable(const QString& what, const QString& file)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        throw HostError(u"não foi possível ler %1 %2."_s.arg(what, file));
}

} // namespace

std::shared_ptr<ServerTlsContext> ServerTlsContext::load(const QString& certificateFile,
                                                         const QString& keyFile)
{
    requireReadable(u"o certificado"_s, certificateFile);
    requireReadable(u"a chave"_s, keyFile);
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw HostError(u"não foi possível preparar o TLS: %1"_s.arg(openSslReason()));
    std::shared_ptr<ServerTlsContext> tls(new ServerTlsContext(ctx));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Only suites with forward secrecy (ECDHE, DHE) and authenticated encryption (GCM,
    // ChaCha20-Poly1305): a stolen key then opens no recorded session, and no CBC with its
    // padding oracles. The TLS 1.3 suites are all such. The list is docs/protocol.md's.
    if (SSL_CTX_set_cipher_list(ctx, tls12Suites) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, tls13Suites) != 1)
        throw HostError(u"não foi possível preparar o TLS: %1"_s.arg(openSslReason()));
    SSL_CTX_set_dh_auto(ctx, 1); // DHE's group from the key's strength, for DHE-RSA
    // An idle keep-alive connection keeps no read or write buffer of its own.
    SSL_CTX_set_mode(ctx, SSL_MODE_RELEASE_BUFFERS);
    const QByteArray cert = QFile::encodeName(certificateFile);
    const QByteArray key = QFile::encodeName(keyFile);
    if (SSL_CTX_use_certificate_chain_file(ctx, cert.constData()) != 1)
        throw HostError(
            u"o certificado %1 não pôde ser usado: %2"_s.arg(certificateFile, openSslReason()));
    if (SSL_CTX_use_PrivateKey_file(ctx, key.constData(), SSL_FILETYPE_PEM) != 1)
        throw HostError(u"a chave %1 não pôde ser usada: %2"_s.arg(keyFile, openSslReason()));
    if (SSL_CTX_check_private_key(ctx) != 1)
        throw HostError(
            u"a chave %1 não corresponde ao certificado %2."_s.arg(keyFile, certificateFile));
    return tls;
}

ServerTlsContext::~ServerTlsContext()
{
    SSL_CTX_free(m_context);
}

std::function<std::unique_ptr<HttpSocketStream>(int fd, int ioTimeoutMs)>
ServerTlsContext::acceptingStreams(std::shared_ptr<ServerTlsContext> tls)
{
    if (!tls)
        return {};
    return [tls](int fd, int ms) -> std::unique_ptr<HttpSocketStream> {
        return std::make_unique<TlsSocketStream>(fd, ms, ms, SSL_new(tls->context()),
                                                 TlsSocketStream::Role::Accepting);
    };
}
