/*
 * Gives the document its fixed title; creating one cannot fail.
 */
#include "app/tensa42_doc.h"

#include "app/resources.h"

bool CTensa42Doc::OnNewDocument()
{
    title_ = QString::fromLatin1(kDocumentTitle);
    return true;
}
