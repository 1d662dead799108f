# moxen_precompile(TARGET [QUICK]): precompiles the Qt and standard headers that nearly every source of a
# library includes, so each of its sources no longer parses them again. Only headers from outside the
# project, so that an edit to Moxen's own headers never rebuilds the precompiled one.
function(moxen_precompile target)
  cmake_parse_arguments(P "QUICK" "" "" ${ARGN})
  set(headers
    <algorithm> <functional> <map> <memory> <optional> <vector>
    <QDateTime> <QHash> <QImage> <QList> <QObject> <QPointer> <QRectF> <QString> <QStringList> <QVariant>
    <qcoro/qcorotask.h>)
  if(P_QUICK)
    list(APPEND headers <QQuickItem> <QQuickPaintedItem> <QtQmlIntegration>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
