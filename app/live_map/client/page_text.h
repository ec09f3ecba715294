#pragma once

#include "core/html/html_document.h"
#include "live_map/client/live_map_exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vantorel::page_text {

/// Strict UTF-8: a byte sequence that is not UTF-8 throws LiveMapFormatError.
QString decodeUtf8(QByteArrayView bytes);

/// Decodes a page by the charset its Content-Type declares: UTF-8, US-ASCII or ISO-8859-1,
/// and ISO-8859-1 when none or another one is declared. Strict: bytes that are not valid in
/// the charset throw LiveMapFormatError.
QString decodeDeclared(QByteArrayView bytes, QByteArrayView contentType);

/// The Content-Type's media type, before any ";", trimmed and lower-cased.
QByteArray mediaType(QByteArrayView contentType);

/// Parses a page; one too large or too tangled to read fails as a LiveMapException with
/// `unexpected`.
HtmlDocument parsePage(const QString& html, QStringView unexpected = live_map_text::unexpectedMapData);

} // namespace vantorel::page_text
