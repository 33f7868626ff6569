#include "platform/qt_tls_stream.h"

#include <QMetaObject>
#include <QSslError>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/qt_attempt_failure.h"
#include "platform/qt_stream_options.h"
#include "platform/qt_tls_config.h"

namespace vorbel {

namespace {

// Without a TLS backend Qt would have no way to secure the stream; the attempt ends instead of
// going on in plain text.
bool TlsAvailable() {
  return QSslSocket::supportsSsl() && QSslSocket::isProtocolSupported(QSsl::TlsV1_2OrLater);
}

// The backends that did load (Qt's certificate-only one makes no sessions) help to see why.
std::string NoTlsDetail() {
  std::string detail = "Qt has no TLS 1.2 backend: its OpenSSL plug-in did not load";
  const QStringList loaded = QSslSocket::availableBackends();
  if (!loaded.isEmpty()) detail += " (loaded: " + loaded.join(", ").toStdString() + ")";
  return detail;
}

std::string HandshakeLimitDetail(std::chrono::milliseconds limit) {
  return "no answer to the TLS handshake within " + std::to_string(limit.count()) + " ms";
}

}  // namespace

TQtTlsStream::TQtTlsStream(std::size_t sliceBytes, std::chrono::milliseconds handshakeLimit)
    : FSliceBytes(sliceBytes) {
  FHandshakeTimer.setSingleShot(true);
  FHandshakeTimer.setInterval(handshakeLimit);
  QObject::connect(&FHandshakeTimer, &QTimer::timeout, [this] { OnHandshakeLimit(); });
  ReachStraight(FSocket);
  Watch();
}

TQtTlsStream::~TQtTlsStream() {
  FEvents = nullptr;
  Close();
}

void TQtTlsStream::Watch() {
  QObject::connect(&FSocket, &QAbstractSocket::connected, [this] { OnConnected(); });
  QObject::connect(&FSocket, &QSslSocket::encrypted, [this] { OnEncrypted(); });
  QObject::connect(&FSocket, &QSslSocket::sslErrors,
                   [this](const QList<QSslError>& errors) { OnSslErrors(errors); });
  QObject::connect(&FSocket, &QAbstractSocket::errorOccurred,
                   [this](QAbstractSocket::SocketError error) { OnErrorOccurred(error); });
  QObject::connect(&FSocket, &QAbstractSocket::disconnected, [this] { OnDisconnected(); });
  QObject::connect(&FSocket, &QIODevice::readyRead, [this] { PostRead(); });
}

void TQtTlsStream::Post(std::function<void()> step) {
  QMetaObject::invokeMethod(
      &FSocket,
      [this, attempt = FAttempt, step = std::move(step)] {
        if (attempt == FAttempt) step();
      },
      Qt::QueuedConnection);
}

void TQtTlsStream::Connect(const QString& host, std::uint16_t port, const TTlsSettings& settings) {
  Close();
  if (!TlsAvailable()) {
    Fail(TTlsFailure::tfHandshake, NoTlsDetail());
    return;
  }
  const TTlsConfiguration tls = TlsConfiguration(settings);
  if (!tls.Problem.empty()) {
    Fail(TTlsFailure::tfFiles, tls.Problem);
    return;
  }
  FSocket.setSslConfiguration(tls.Configuration);
  FState = TState::tsConnecting;
  // The host as given is the name that the server's certificate must carry. TLS decrypts into
  // the socket's own buffer, so the stream is read from there, not straight from the kernel.
  FSocket.connectToHostEncrypted(host, port);
}

void TQtTlsStream::Close() {
  const bool up = FState == TState::tsUp;
  ++FAttempt;
  FState = TState::tsIdle;
  FReadPosted = false;
  FPeerGone = false;
  FHandshakeTimer.stop();
  FSocket.abort();
  if (up && FEvents) FEvents->WSocketSessionClosed();
}

void TQtTlsStream::Send(const TBytes& bytes) {
  if (FState != TState::tsUp) return;
  FSocket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  // Encrypted and handed to the kernel now rather than in the next turn of the event loop.
  FSocket.flush();
}

void TQtTlsStream::OnConnected() {
  if (FState != TState::tsConnecting) return;
  FState = TState::tsHandshaking;
  SetHostStreamOptions(FSocket);
  FHandshakeTimer.start();
}

void TQtTlsStream::OnEncrypted() {
  if (FState != TState::tsHandshaking) return;
  FState = TState::tsEncrypted;
  FHandshakeTimer.stop();
  Post([this] {
    FState = TState::tsUp;
    if (FEvents) FEvents->WSocketSessionConnected();
  });
}

// The errors are never ignored: the handshake ends with them, and the first says why.
void TQtTlsStream::OnSslErrors(const QList<QSslError>& errors) {
  if (FState != TState::tsHandshaking || errors.isEmpty()) return;
  Fail(TTlsFailure::tfCertificate, errors.constFirst().errorString().toStdString());
}

void TQtTlsStream::OnErrorOccurred(QAbstractSocket::SocketError error) {
  if (FState != TState::tsConnecting && FState != TState::tsHandshaking)
    return;  // a standing session ends with its disconnection
  // The TLS library refused the certificate and key together (a key of another certificate) as
  // the session was set up, as soon as the connection stood.
  if (error == QAbstractSocket::SslInvalidUserDataError) {
    Fail(TTlsFailure::tfFiles, FSocket.errorString().toStdString());
  } else if (FState == TState::tsHandshaking) {
    Fail(TTlsFailure::tfHandshake, FSocket.errorString().toStdString());
  } else {
    ++FAttempt;
    FState = TState::tsIdle;
    Post([this, error] {
      FSocket.abort();
      if (FEvents) ReportAttemptError(*FEvents, error);
    });
  }
}

void TQtTlsStream::OnDisconnected() {
  if (FState == TState::tsHandshaking) {
    Fail(TTlsFailure::tfHandshake, FSocket.errorString().toStdString());
  } else if (FState == TState::tsEncrypted || FState == TState::tsUp) {
    FPeerGone = true;
    PostRead();
  }
}

void TQtTlsStream::OnHandshakeLimit() {
  if (FState == TState::tsHandshaking)
    Fail(TTlsFailure::tfHandshake, HandshakeLimitDetail(FHandshakeTimer.intervalAsDuration()));
}

void TQtTlsStream::Fail(TTlsFailure failure, const std::string& detail) {
  ++FAttempt;
  FState = TState::tsIdle;
  FHandshakeTimer.stop();
  Post([this, failure, detail] {
    FSocket.abort();
    if (FEvents) FEvents->WSocketTlsFailed(failure, detail);
  });
}

void TQtTlsStream::PostRead() {
  if (FReadPosted) return;
  FReadPosted = true;
  Post([this] { ReadSlice(); });
}

// At most a slice per turn of the event loop, as the plain stream hands on; the end of the
// session comes after the last of its bytes.
void TQtTlsStream::ReadSlice() {
  FReadPosted = false;
  if (FState != TState::tsUp) return;
  const auto available = static_cast<std::size_t>(std::max<qint64>(FSocket.bytesAvailable(), 0));
  TBytes received(std::min(available, FSliceBytes));
  const qint64 count =
      FSocket.read(reinterpret_cast<char*>(received.data()), static_cast<qint64>(received.size()));
  received.resize(static_cast<std::size_t>(std::max<qint64>(count, 0)));
  const std::uint64_t attempt = FAttempt;
  if (!received.empty() && FEvents) FEvents->WSocketDataAvailable(received);
  if (attempt != FAttempt) return;  // the handler closed the session or began another
  if (FSocket.bytesAvailable() > 0) {
    PostRead();
  } else if (FPeerGone) {
    ++FAttempt;
    FState = TState::tsIdle;
    FPeerGone = false;
    FSocket.abort();
    if (FEvents) FEvents->WSocketSessionClosed();
  }
}

}  // namespace vorbel
