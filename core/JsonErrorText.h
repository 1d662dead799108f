/*
 * Turns a Qt JSON parse error code into a short Chinese phrase through a single switch, without
 * the error's offset or any state.
 */
#pragma once

#include <QJsonParseError>
#include <QString>

namespace moxen {

// What went wrong in a JSON text, in the program's language (Qt's own descriptions are English).
inline QString jsonErrorText(QJsonParseError::ParseError error) {
    // There is no default branch, so a compiler can warn when an enumerator has no text here.
    switch (error) {
    case QJsonParseError::NoError:
        break;
    case QJsonParseError::UnterminatedObject:
        return QStringLiteral("对象没有正确结束");
    case QJsonParseError::MissingNameSeparator:
        return QStringLiteral("成员名后缺少冒号");
    case QJsonParseError::UnterminatedArray:
        return QStringLiteral("数组没有正确结束");
    case QJsonParseError::MissingValueSeparator:
        return QStringLiteral("值之间缺少逗号");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("出现非法的值");
    case QJsonParseError::TerminationByNumber:
        return QStringLiteral("数字之后内容意外结束");
    case QJsonParseError::IllegalNumber:
        return QStringLiteral("出现非法的数字");
    case QJsonParseError::IllegalEscapeSequence:
        return QStringLiteral("出现非法的转义序列");
    case QJsonParseError::IllegalUTF8String:
        return QStringLiteral("字符串不是有效的 UTF-8");
    case QJsonParseError::UnterminatedString:
        return QStringLiteral("字符串没有正确结束");
    case QJsonParseError::MissingObject:
        return QStringLiteral("缺少 JSON 对象");
    case QJsonParseError::DeepNesting:
        return QStringLiteral("嵌套层数过多");
    case QJsonParseError::DocumentTooLarge:
        return QStringLiteral("文档过大");
    case QJsonParseError::GarbageAtEnd:
        return QStringLiteral("结尾有多余的内容");
    }
    // Reached for NoError, which breaks out of the switch, and for a code without a case. The
    // result is therefore never empty, and a caller must test for NoError itself, since the text
    // would still report a format error.
    return QStringLiteral("格式错误");
}

} // namespace moxen
