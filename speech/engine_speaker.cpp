// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The speech engine: Qt's TextToSpeech on speech-dispatcher, in a module of its own that the
// program loads only when Speak is first on (speech/speech_engine.h), so that a run without
// speech never loads a speech library nor starts the service.
#include "speech/speaker.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>

#include <optional>

namespace nivordo {

namespace {

// A service that has not answered by then never will: the drill goes on without it.
constexpr int kServiceWaitMs = 5000;
// How long a request may wait for the service's answer: one that cannot play (no sound device)
// may stop answering altogether.
constexpr int kAnswerWaitMs = 3000;
// How long an utterance may go without the service telling of its end or its cut; longer
// texts take longer to speak.
constexpr int kPlayWaitMs = 10000;
constexpr int kPlayWaitMsPerCharacter = 200;
// How long the close waits for the engine's thread; one still stuck in the service is left.
constexpr unsigned long kCloseWaitMs = 500;

// The ISO 639-1 code of a voice's language; empty for one that has none (Cantonese).
QString languageCode(const QLocale& locale)
{
    return QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
}

// Lives on the engine's own thread: connecting to the service may block, the window never.
class Engine : public QObject {
    Q_OBJECT
public:
    void open()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd"))) {
            emit settled(int(SpeakerState::EngineMissing), {});
            return;
        }
        tts_ = new QTextToSpeech(QStringLiteral("speechd"), this);
        if (tts_->state() == QTextToSpeech::Error) {
            emit settled(int(SpeakerState::ServiceMissing), {});
            return;
        }
        connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            emit playing(state == QTextToSpeech::Speaking);
        });
        connect(tts_, &QTextToSpeech::errorOccurred, this,
                [this](QTextToSpeech::ErrorReason reason) {
                    emit settled(int(reason == QTextToSpeech::ErrorReason::Playback
                                         ? SpeakerState::AudioMissing
                                         : SpeakerState::ServiceMissing),
                                 {});
                });
        QStringList languages;
        for (const QLocale& locale : tts_->availableLocales())
            if (const QString code = languageCode(locale);
                !code.isEmpty() && !languages.contains(code))
                languages << code;
        emit settled(int(SpeakerState::Ready), languages);
    }

    void say(const QString& text, const QString& language)
    {
        if (!tts_)
            return;
        if (language != language_) {
            tts_->setLocale(QLocale(language));
            language_ = language;
        }
        tts_->say(text);
        emit answered();
    }

    void stop()
    {
        if (tts_)
            tts_->stop(QTextToSpeech::BoundaryHint::Immediate);
        emit answered();
    }

signals:
    void settled(int state, const QStringList& languages);
    /// A request returned from the service.
    void answered();
    /// An utterance started (true), or ended or was cut (false).
    void playing(bool started);

private:
    QTextToSpeech* tts_ = nullptr;
    QString language_;
};

// Lives on the window's thread and hands every request to the engine's thread at once.
class EngineSpeaker final : public QObject, public Speaker {
    Q_OBJECT
public:
    EngineSpeaker() : thread_(new QThread), engine_(new Engine)
    {
        engine_->moveToThread(thread_);
        connect(thread_, &QThread::finished, engine_, &QObject::deleteLater);
        connect(engine_, &Engine::settled, this, &EngineSpeaker::settle, Qt::QueuedConnection);
        connect(engine_, &Engine::answered, this, &EngineSpeaker::answered, Qt::QueuedConnection);
        connect(engine_, &Engine::playing, this, &EngineSpeaker::playing, Qt::QueuedConnection);
        answerWait_.setSingleShot(true);
        playWait_.setSingleShot(true);
        // A service that stops answering while it plays cannot play; one that never answers is
        // missing.
        connect(&answerWait_, &QTimer::timeout, this, [this] {
            settle(int(playing_ ? SpeakerState::AudioMissing : SpeakerState::ServiceMissing), {});
        });
        connect(&playWait_, &QTimer::timeout, this,
                [this] { settle(int(SpeakerState::AudioMissing), {}); });
        thread_->start();
        QMetaObject::invokeMethod(engine_, &Engine::open, Qt::QueuedConnection);
        QTimer::singleShot(kServiceWaitMs, this, [this] {
            if (state_ == SpeakerState::Starting)
                settle(int(SpeakerState::ServiceMissing), {});
        });
    }

    ~EngineSpeaker() override
    {
        thread_->quit();
        // A thread still waiting for the service is left to the end of the process.
        if (thread_->wait(kCloseWaitMs))
            delete thread_;
    }

    void say(const std::string& text, const std::string& language) override
    {
        if (state_ == SpeakerState::Starting) {
            pending_ = {text, language}; // spoken once the service is ready
            return;
        }
        if (state_ == SpeakerState::Ready)
            post(text, language);
    }

    void stop() override
    {
        pending_.reset();
        if (state_ == SpeakerState::Ready) {
            awaitAnswer();
            QMetaObject::invokeMethod(engine_, &Engine::stop, Qt::QueuedConnection);
        }
    }

    SpeakerState state() const override { return state_; }
    std::vector<std::string> voiceLanguages() const override { return languages_; }

private:
    void settle(int state, const QStringList& languages)
    {
        // The first word stays: a service that answers after its time is still a missing one.
        if (state_ != SpeakerState::Starting && state_ != SpeakerState::Ready)
            return;
        state_ = SpeakerState(state);
        if (state_ == SpeakerState::Ready && languages_.empty())
            for (const QString& language : languages)
                languages_.push_back(language.toStdString());
        if (state_ == SpeakerState::Ready && pending_)
            post(pending_->first, pending_->second);
        pending_.reset();
        if (changed)
            changed();
    }

    void awaitAnswer()
    {
        if (unanswered_++ == 0)
            answerWait_.start(kAnswerWaitMs);
    }

    void answered()
    {
        if (unanswered_ == 0)
            return;
        if (--unanswered_ == 0)
            answerWait_.stop();
        else
            answerWait_.start(kAnswerWaitMs); // the next request's turn
    }

    void playing(bool started)
    {
        playing_ = started;
        if (!started)
            playWait_.stop();
        else if (!playWait_.isActive())
            playWait_.start(kPlayWaitMs + kPlayWaitMsPerCharacter * int(lastLength_));
    }

    void post(const std::string& text, const std::string& language)
    {
        awaitAnswer();
        lastLength_ = QString::fromStdString(text).size();
        QMetaObject::invokeMethod(
            engine_,
            [engine = engine_, text = QString::fromStdString(text),
             language = QString::fromStdString(language)] { engine->say(text, language); },
            Qt::QueuedConnection);
    }

    QThread* thread_;
    Engine* engine_;
    SpeakerState state_ = SpeakerState::Starting;
    std::vector<std::string> languages_;
    std::optional<std::pair<std::string, std::string>> pending_;
    QTimer answerWait_; // runs while a request is not answered
    QTimer playWait_;   // runs while an utterance has not told its end
    int unanswered_ = 0;
    bool playing_ = false;
    qsizetype lastLength_ = 0;
};

} // namespace

} // namespace nivordo

/// The module's one entry: a new speaker, made on the window's thread.
extern "C" Q_DECL_EXPORT nivordo::Speaker* nivordoMakeSpeaker()
{
    return new nivordo::EngineSpeaker;
}

#include "engine_speaker.moc"
