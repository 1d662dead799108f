/*
 * Turns a byte buffer into a Qt JSON tree, makes one to three random edits and writes compact text
 * back over the same buffer. Each edit starts at the root, walks down to one value and returns a
 * changed copy, which the levels above store in their own copies on the way up. Input that does
 * not parse to an object, or a result longer than the buffer allows, goes to libFuzzer's byte
 * mutator instead. The tree edits share one generator, so their outcome depends on the seed and on
 * the order of the draws.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

// The libFuzzer runtime defines this, so a program that calls mutate() has to link it.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace moxen::fuzz {

// Mutates JSON as a tree rather than as bytes, so that most inputs get past the parser and reach the
// checks behind it: a value swapped for one of another kind or a boundary number, a member dropped, a
// known member added, an element repeated. Half the time the bytes are mutated as usual instead, so the
// parser itself is still exercised.
class JsonMutator {
public:
    JsonMutator(QStringList memberNames, std::uint32_t seed)
        : m_names(std::move(memberNames))
        , m_random(seed) {}

    // The buffer must have room for maxSize bytes, not just size, since the result may be longer
    // than the input. The return value is the new length.
    std::size_t mutate(std::uint8_t* data, std::size_t size, std::size_t maxSize) {
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject() || chance(2))
            return LLVMFuzzerMutate(data, size, maxSize);
        QJsonValue root = document.object();
        const int edits = 1 + pick(3);
        for (int i = 0; i < edits; ++i)
            root = mutateSomewhere(root, 0);
        // An edit at the root can leave an array, a number or null there; {} is written then. The
        // test waits for the last edit because a later one may wrap the root in an object again.
        const QByteArray out =
            QJsonDocument(root.isObject() ? root.toObject() : QJsonObject{}).toJson(QJsonDocument::Compact);
        // Nothing has been written to data yet, so the byte mutator still starts from the original
        // input.
        if (std::size_t(out.size()) > maxSize)
            return LLVMFuzzerMutate(data, size, maxSize);
        std::memcpy(data, out.constData(), std::size_t(out.size()));
        return std::size_t(out.size());
    }

private:
    // The distribution includes both ends: pick(3) gives 0, 1 or 2. n must be at least 1, so an
    // empty container has to be ruled out before it is indexed.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    // Walks down a random path and changes what it finds there.
    QJsonValue mutateSomewhere(const QJsonValue& value, int depth) {
        if (value.isObject()) {
            QJsonObject object = value.toObject();
            const QStringList keys = object.keys();
            // Stopping here gets less likely with depth: 1 in 3 at the root, 1 in 4 one level
            // down. An empty object has no key to follow and is edited on the spot.
            if (keys.isEmpty() || chance(3 + depth))
                return mutateObject(object);
            const QString key = keys[pick(int(keys.size()))];
            object[key] = mutateSomewhere(object.value(key), depth + 1);
            return object;
        }
        if (value.isArray()) {
            QJsonArray array = value.toArray();
            if (array.isEmpty() || chance(3 + depth))
                return mutateArray(array);
            const int i = pick(int(array.size()));
            array[i] = mutateSomewhere(array.at(i), depth + 1);
            return array;
        }
        return replacement(value);
    }

    QJsonValue mutateObject(QJsonObject object) {
        const QStringList keys = object.keys();
        switch (pick(3)) {
        case 0:
            if (!keys.isEmpty()) {
                object.remove(keys[pick(int(keys.size()))]);
                return object;
            }
            [[fallthrough]];
        case 1:
            // A name the object already has gets its value overwritten, so this does not always
            // add a member.
            object[m_names[pick(int(m_names.size()))]] = replacement(QJsonValue());
            return object;
        default:
            return replacement(object);
        }
    }

    QJsonValue mutateArray(QJsonArray array) {
        switch (pick(4)) {
        case 0:
            if (!array.isEmpty()) {
                array.removeAt(pick(int(array.size())));
                return array;
            }
            [[fallthrough]];
        case 1:
            if (!array.isEmpty()) {
                const QJsonValue copy = array.at(pick(int(array.size())));
                for (int n = 1 + pick(8); n > 0; --n)
                    array.append(copy);
                return array;
            }
            // An empty array passes through cases 0 and 1 to reach this append, so it gains an
            // element on three of the four draws.
            [[fallthrough]];
        case 2:
            array.append(replacement(QJsonValue()));
            return array;
        default:
            return replacement(array);
        }
    }

    // A value of another kind, a boundary number, a troublesome text, or the old value kept inside.
    QJsonValue replacement(const QJsonValue& old) {
        static const double numbers[] = {
            0,      -1,    1,     0.5,    -0.5,       24,           25,           80,           79.999,
            1e12,   -1e12, 1e300, -1e300, 2147483647, 2147483648.0, 4294967295.0, 4294967296.0, 9.3e18,
            600000, 600001};
        static const char* texts[] = {"",
                                      "a\nb",
                                      "Moxen.Toggle",
                                      "Moxen.Hidden",
                                      "x/y",
                                      "org.example.a",
                                      "org.example.a/Item-0",
                                      "#3a7bd5",
                                      "menu",
                                      "popover",
                                      "command",
                                      "\u2028",
                                      "501",
                                      "../w.json",
                                      "hyper",
                                      "endless"};
        switch (pick(9)) {
        case 0:
            return QJsonValue();
        case 1:
            return QJsonValue(chance(2));
        case 2:
        // Two of the nine draws lead to a number, twice the share of any other kind of result.
        case 3:
            return QJsonValue(numbers[pick(int(std::size(numbers)))]);
        case 4:
            return QJsonValue(QString::fromUtf8(texts[pick(int(std::size(texts)))]));
        case 5:
            return QJsonArray{old};
        case 6:
            return QJsonObject{{m_names[pick(int(m_names.size()))], old}};
        case 7:
            return QJsonArray();
        default:
            return QJsonObject();
        }
    }

    // Needs at least one name: with an empty list, adding a member or wrapping a value in an
    // object would call pick(0).
    QStringList m_names;
    std::mt19937 m_random;
};

} // namespace moxen::fuzz
