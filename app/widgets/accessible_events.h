#pragma once

class QWidget;

namespace nimbra {

// Keeps what the program tells assistive technology in the order a screen reader can follow:
// caret and selection changes are passed on only for the object whose focus was announced last.
// A field that selects or places its cursor as it takes the focus does so before Qt announces the
// focus; a screen reader that heard of the caret first would take the field as focused already and
// say nothing of it. And a field without focus that loses its selection, as a result field does
// when a new result replaces the text, would be read out as "unselected" wherever the user is.
// Installed once.
void install_accessible_event_order();

// Gives `widget` and everything in it new accessible objects, for assistive technology to read
// afresh. Screen readers keep what they learnt of an object, and are told when it shows or hides
// but not when everything inside it does: a screen shown again would otherwise keep the hidden
// state its parts had when they were last read. Does nothing while no assistive technology listens.
void renew_accessible_objects(QWidget* widget);

} // namespace nimbra
