/*
 * Turns what a window's controls show into screen-reader notifications. view snapshots the
 * window's direct children, in their children order, as pairs of a key and the words each control
 * or group says. report compares that snapshot position by position with m_seen and speaks only
 * what changed, while forget adopts it silently. A press noted by notePress makes report say
 * nothingNew when nothing changed.
 */
#include "platform/Announcer.h"

#include "platform/Image.h"
#include "platform/Label.h"
#include "platform/PushButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>

namespace {

// The screen reader speaks a notification's name when it is shown.
class AnnouncerAccessible : public QAccessibleWidget
{
public:
    explicit AnnouncerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
};

// Qt asks each installed factory by class name; nullptr for anything but an Announcer leaves other
// objects to other factories.
QAccessibleInterface* announcerFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new AnnouncerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

bool endsInPause(const QString& text)
{
    static const QString pauses = QStringLiteral("、。，．！？!?…』」");
    return !text.isEmpty() && pauses.contains(text.back());
}

// Joins two spoken pieces with a pause, unless the first already ends in one.
void appendWithPause(QString& text, const QString& next, const QString& pause)
{
    // An empty piece adds nothing, so a hidden control's "" leaves no stray pause. With pause "、",
    // "あ" then "い" gives "あ、い", but "あ。" then "い" gives "あ。 い".
    if (next.isEmpty())
        return;
    if (text.isEmpty())
        text = next;
    else
        text += (endsInPause(text) ? QStringLiteral(" ") : pause) + next;
}

// Shown or hidden as the window shows it, whether or not the window itself is
// on screen yet.
bool shownIn(const QWidget* window, const QWidget* control)
{
    return control->isVisibleTo(window);
}

// Whether a picture created after control lies over all of it.
bool covered(const QWidget* window, const QWidget* control, const QObjectList& siblings, qsizetype from)
{
    const QRect area = control->geometry() & window->rect();
    // Only siblings after control are checked, and one shown picture must hold the whole visible
    // area; two pictures each covering part do not count.
    for (qsizetype i = from + 1; i < siblings.size(); ++i) {
        const auto* picture = qobject_cast<const Image*>(siblings.at(i));
        if (picture && shownIn(window, picture) && (picture->geometry() & window->rect()).contains(area))
            return true;
    }
    return false;
}

// "たのしさ：75" is read "たのしさ 75": the colon only separates name and value.
QString spokenNameAndValue(const QString& caption)
{
    QString spoken = caption;
    spoken.replace(QChar(0xFF1A), QLatin1Char(' '));
    return spoken;
}

QString keyOf(const QObject* control)
{
    // Class name plus the object's address in hexadecimal, so two live controls never share a key.
    return QStringLiteral("%1@%2").arg(QLatin1String(control->metaObject()->className()))
        .arg(reinterpret_cast<quintptr>(control), 0, 16);
}

} // namespace

const QString Announcer::nothingNew = QStringLiteral("変化なし");

QString spokenLines(const QString& text)
{
    QString spoken;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines)
        appendWithPause(spoken, line, QStringLiteral("、"));
    return spoken;
}

Announcer::Announcer(QWidget* window)
    : QWidget(window)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The first snapshot counts as seen, so what is on screen at construction is only announced
    // once it changes.
    m_seen = view();
}

Announcer* Announcer::of(QWidget* window)
{
    return window ? window->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void Announcer::notePress(QWidget* control)
{
    if (Announcer* announcer = of(control->window()))
        announcer->m_pressed = true;
}

void Announcer::handlerEnded(QWidget* window)
{
    if (Announcer* announcer = of(window))
        announcer->report();
}

void Announcer::handlerFailed(QWidget* window)
{
    if (Announcer* announcer = of(window))
        announcer->forget();
}

QList<QPair<QString, QString>> Announcer::view() const
{
    const QWidget* window = parentWidget();
    const QObjectList& controls = window->children();
    QList<QPair<QString, QString>> parts;
    QStringList captions;
    qsizetype captionsAt = -1;

    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QObject* object = controls.at(i);
        if (const auto* picture = qobject_cast<const Image*>(object)) {
            const bool seen = shownIn(window, picture) && !covered(window, picture, controls, i);
            parts.append({keyOf(picture), seen ? picture->accessibleDescription() : QString()});
        } else if (const auto* label = qobject_cast<const Label*>(object)) {
            const bool seen = shownIn(window, label) && !covered(window, label, controls, i);
            const QString text = seen ? label->caption() : QString();
            if (label->readingGroup().isEmpty()) {
                parts.append({keyOf(label), spokenLines(text)});
                continue;
            }
            // The members of a group are read together, where the first stands.
            const QString key = QStringLiteral("group ") + label->readingGroup();
            // Linear search by key. The group's entry sits where its first member stands, and
            // later members append to it, joined by "、".
            auto group = std::find_if(parts.begin(), parts.end(), [&](const auto& part) { return part.first == key; });
            if (group == parts.end())
                group = parts.insert(parts.end(), {key, QString()});
            appendWithPause(group->second, spokenNameAndValue(text), QStringLiteral("、"));
        } else if (const auto* button = qobject_cast<const PushButton*>(object)) {
            // The buttons' slot is reserved at the first button even when none is shown, so the
            // positions that report compares stay fixed as buttons appear and hide.
            if (captionsAt < 0) {
                captionsAt = parts.size();
                parts.append({QStringLiteral("buttons"), QString()});
            }
            if (shownIn(window, button))
                captions << button->text();
        }
    }
    // The buttons are worth a word when they offer a choice; the one button
    // that moves the story on is always the same.
    if (captionsAt >= 0 && captions.size() > 1) {
        QString offered;
        for (const QString& caption : captions)
            appendWithPause(offered, caption, QStringLiteral("、"));
        // With one shown button or none, the slot stays "", which neither changes nor speaks.
        parts[captionsAt].second = offered;
    }
    return parts;
}

void Announcer::report()
{
    const QList<QPair<QString, QString>> now = view();
    QString text;
    for (qsizetype i = 0; i < now.size(); ++i) {
        // A position past the old snapshot's end is new; otherwise a different key or text marks
        // it changed. A changed entry that now says "" adds no words, and the pieces are joined
        // with "。".
        const bool changed = i >= m_seen.size() || m_seen.at(i) != now.at(i);
        if (changed)
            appendWithPause(text, now.at(i).second, QStringLiteral("。"));
    }
    m_seen = now;
    const bool pressed = m_pressed;
    m_pressed = false;
    // The flag is cleared on every report. A press that changed nothing says nothingNew, while a
    // handler without a press stays silent.
    if (text.isEmpty() && pressed)
        text = nothingNew;
    if (!text.isEmpty())
        announce(text);
}

void Announcer::forget()
{
    m_seen = view();
    m_pressed = false;
}

void Announcer::announce(const QString& text)
{
    setAccessibleName(text);
    // Showing a notification is what makes the screen reader speak it.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit announced(text);
}
