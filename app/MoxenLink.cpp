/*
 * Turns the text of a link into a verb and, for open, a decoded item id, or into a refusal with a
 * message for the user. Checks run from the whole text inwards: length, characters, scheme, verb,
 * parameter, then the decoded id. Each step relies on the ones before it, so their order matters.
 * Parsing keeps no state and acts on nothing.
 */
#include "app/MoxenLink.h"

#include <QStringDecoder>
#include <array>
#include <optional>
#include <utility>

namespace moxen {

namespace {

const QString scheme = QStringLiteral("moxen://");

// The refusal for an unknown verb spells these names out by hand, so a new verb has to be added
// there too.
const std::array<std::pair<QStringView, MoxenLink::Verb>, 7> verbs{{
    {u"toggle", MoxenLink::Verb::toggle},
    {u"expand", MoxenLink::Verb::expand},
    {u"collapse", MoxenLink::Verb::collapse},
    {u"settings", MoxenLink::Verb::settings},
    {u"pause", MoxenLink::Verb::pause},
    {u"resume", MoxenLink::Verb::resume},
    {u"open", MoxenLink::Verb::open},
}};

LinkRefusal refused(const QString& why) {
    return {QStringLiteral("已忽略链接：%1").arg(why)};
}

int hexValue(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Percent-decoding of a parameter's value: every "%" takes two hex digits, the bytes must be UTF-8, and
// the text may hold no control character. "+" is a plus sign: a link is not a submitted form.
std::optional<QString> decoded(QStringView value) {
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'%') {
            // Both digits must lie inside the value: in "a%4" the sign is at 1 and 1 + 2 reaches
            // the size 3, so it is refused.
            if (i + 2 >= value.size())
                return std::nullopt;
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            // Each escape gives one byte, not one character: "%E4" is 14 * 16 + 4 = 228, the first
            // of three bytes in UTF-8.
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            // Narrowing loses nothing, because parse has already refused everything outside ASCII.
            bytes.append(char(c.unicode()));
        }
    }
    // Stateless makes a sequence cut off at the end an error instead of a state kept for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : std::as_const(text)) {
        // The line and paragraph separators U+2028 and U+2029 have categories of their own, so
        // testing for controls alone would let them through.
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    return text;
}

} // namespace

Expected<MoxenLink, LinkRefusal> MoxenLink::parse(QStringView text) {
    if (text.size() > maximumLength)
        return refused(QStringLiteral("链接超过 %1 个字符。").arg(maximumLength));
    // A proper link is printable ASCII: anything else is encoded.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return refused(QStringLiteral("链接含有空白、控制字符或未编码的字符。"));
    }
    // The scheme is case-insensitive, as everywhere; the verb is not.
    if (!text.startsWith(scheme, Qt::CaseInsensitive))
        return refused(QStringLiteral("不是 moxen:// 链接。"));
    QStringView rest = text.sliced(scheme.size());
    if (rest.contains(u'#'))
        return refused(QStringLiteral("链接不能带 # 片段。"));

    const qsizetype question = rest.indexOf(u'?');
    // The verb must match exactly: "toggle/" is unknown. Only the first question mark splits the
    // link.
    const QStringView verbText = question < 0 ? rest : rest.first(question);
    MoxenLink link;
    bool known = false;
    for (const auto& [name, verb] : verbs) {
        if (verbText == name) {
            link.verb = verb;
            known = true;
            break;
        }
    }
    if (!known)
        return refused(QStringLiteral(
            "不认识的操作，可用的有 toggle、expand、collapse、settings、pause、resume、open。"));

    const auto wrongParameters = [] {
        return refused(
            QStringLiteral("只有 open 带参数，且只带一个 item 参数，如 moxen://open?item=图标标识。"));
    };
    if (link.verb != Verb::open)
        return question < 0 ? Expected<MoxenLink, LinkRefusal>(link) : wrongParameters();
    if (question < 0)
        return wrongParameters();
    const QStringView query = rest.sliced(question + 1);
    if (query.contains(u'&') || query.contains(u'?') || !query.startsWith(u"item="))
        return wrongParameters();
    const QStringView value = query.sliced(5);
    if (value.contains(u'='))
        return refused(QStringLiteral("item 参数里的特殊字符须用百分号编码。"));
    const auto id = decoded(value);
    if (!id)
        return refused(QStringLiteral("item 参数的百分号编码有误。"));
    if (id->isEmpty())
        return refused(QStringLiteral("item 参数是空的。"));
    // Counted after decoding: a Chinese character takes nine characters in the link but one here.
    if (id->size() > maximumItemLength)
        return refused(QStringLiteral("图标标识超过 %1 个字符。").arg(maximumItemLength));
    link.item = *id;
    return link;
}

} // namespace moxen
