#pragma once

#include <QObject>

#include <QHash>

// A key held down presses once. The X server repeats a held key, either as
// further presses with no release between them or as release and press pairs
// that share one time stamp, and Qt does not reliably mark either as a
// repeat. Installed on the application, this filter drops every repeated
// press of the keys that press buttons, in every window of the program,
// before any widget sees it.
class HeldKeys : public QObject
{
    Q_OBJECT

public:
    explicit HeldKeys(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State
    {
        bool down = false;
        quint64 releasedAt = 0;
    };
    QHash<int, State> m_keys;
};
