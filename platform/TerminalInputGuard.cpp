#include "TerminalInputGuard.h"

#include <algorithm>

namespace platform {

namespace {
constexpr char16_t kBel = 0x07;
constexpr char16_t kCan = 0x18;
constexpr char16_t kSub = 0x1A;
constexpr char16_t kEsc = 0x1B;
constexpr char16_t kReplacement = 0xFFFD;
// libvterm keeps up to 15 leader and 15 intermediate bytes and ignores more.
constexpr qsizetype kMaxMarks = 15;

bool isIntermediate(char16_t c) { return c >= 0x20 && c <= 0x2F; }
} // namespace

QByteArray TerminalInputGuard::Pass(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        if (c >= 0x80 && c < 0xA0)
            c = kReplacement;
        // NUL and DEL do nothing anywhere in the parser.
        if (c == 0x00 || c == 0x7F)
            continue;
        if (c == kCan || c == kSub || c == kEsc) {
            // Each ends a sequence under way; a held one was never passed on,
            // and the ESC already passed on ends the same way.
            m_args.clear();
            if (c == kEsc)
                m_state = m_state == State::String ? State::EscapeInString : State::Escape;
            else
                m_state = State::Normal;
            out += QChar(c);
            continue;
        }
        // Other C0 controls act at once in every state; BEL also ends a string.
        if (c < 0x20 && !(c == kBel && m_state == State::String)) {
            out += QChar(c);
            continue;
        }
        switch (m_state) {
        case State::EscapeInString:
            if (c == u'\\') {
                m_state = State::Normal;
                out += QChar(c);
                break;
            }
            m_state = State::Escape;
            [[fallthrough]];
        case State::Escape:
            if (c == u'[') {
                startCsi();
                break;
            }
            out += QChar(c);
            if (c == u'7')
                m_resizeNeedsRepair = true;
            if (c == u'P' || c == u']')
                m_state = State::String;
            else if (c >= 0x30 && c < 0x7F)
                m_state = State::Normal;
            // Intermediates and bytes past ASCII leave the escape open.
            break;
        case State::CsiLeader:
        case State::CsiArgs:
        case State::CsiIntermediates:
            csiByte(c, out);
            break;
        case State::String:
            out += QChar(c);
            if (c == kBel)
                m_state = State::Normal;
            break;
        case State::Normal:
            out += QChar(c);
            m_printed = true;
            break;
        }
    }
    return out.toUtf8();
}

QByteArray TerminalInputGuard::Interrupt()
{
    m_args.clear();
    m_state = State::Normal;
    m_resizeNeedsRepair = false;
    return QByteArray(1, char(kCan));
}

void TerminalInputGuard::startCsi()
{
    m_state = State::CsiLeader;
    m_leader.clear();
    m_args.clear();
    m_subArgFollows.clear();
    m_intermediates.clear();
    m_extraArgs = false;
}

void TerminalInputGuard::csiByte(char16_t c, QString &out)
{
    if (m_state == State::CsiLeader) {
        if (c >= 0x3C && c <= 0x3F) {
            if (m_leader.size() < kMaxMarks)
                m_leader += QChar(c);
            return;
        }
        m_args = {-1};
        m_subArgFollows = {false};
        m_state = State::CsiArgs;
    }
    if (m_state == State::CsiArgs) {
        if (c >= u'0' && c <= u'9') {
            if (!m_extraArgs) {
                long &value = m_args.back();
                value = std::min(kMaxParameter, std::max(value, 0L) * 10 + (c - u'0'));
            }
            return;
        }
        if (c == u':' || c == u';') {
            if (m_args.size() == size_t(kMaxParameters))
                m_extraArgs = true;
            if (!m_extraArgs) {
                m_subArgFollows.back() = c == u':';
                m_args.push_back(-1);
                m_subArgFollows.push_back(false);
            }
            return;
        }
        m_state = State::CsiIntermediates;
    }
    if (isIntermediate(c)) {
        if (m_intermediates.size() < kMaxMarks)
            m_intermediates += QChar(c);
        return;
    }
    const bool final = c >= 0x40 && c <= 0x7E;
    const bool repeat = final && c == u'b' && m_leader.isEmpty() && m_intermediates.isEmpty();
    if (repeat && !m_printed) {
        // Nothing to repeat: the sequence goes, and CAN ends the ESC (or the
        // string) that the parser already has.
        out += QChar(kCan);
    } else {
        if (((c == u'r' || c == u's') && m_leader.isEmpty()) || (c == u'h' && m_leader == u"?"))
            m_resizeNeedsRepair = true;
        out += heldCsi();
        out += QChar(c);
        // A byte that is no final ends the sequence unfinished; the parser
        // takes the first UTF-8 byte of a wider character with it and shows
        // the rest as U+FFFD.
        if (c >= 0x80)
            m_printed = true;
    }
    m_args.clear();
    m_state = State::Normal;
}

QString TerminalInputGuard::heldCsi() const
{
    QString s = QStringLiteral("[") + m_leader;
    for (size_t i = 0; i < m_args.size(); ++i) {
        if (m_args[i] >= 0)
            s += QString::number(m_args[i]);
        if (i + 1 < m_args.size())
            s += QChar(m_subArgFollows[i] ? u':' : u';');
    }
    return s + m_intermediates;
}

} // namespace platform
