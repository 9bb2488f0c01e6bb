# Only the collision half of Bullet is used (no dynamics world). Debian ships single- and
# double-precision builds side by side; these are the default single-precision ones.
find_path(BulletCollision_INCLUDE_DIR btBulletCollisionCommon.h PATH_SUFFIXES bullet)
find_library(BulletCollision_LIBRARY BulletCollision)
find_library(BulletCollision_LinearMath_LIBRARY LinearMath)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(BulletCollision REQUIRED_VARS BulletCollision_INCLUDE_DIR BulletCollision_LIBRARY
                                  BulletCollision_LinearMath_LIBRARY)

if(BulletCollision_FOUND AND NOT TARGET Bullet::Collision)
    add_library(Bullet::LinearMath UNKNOWN IMPORTED)
    set_target_properties(Bullet::LinearMath PROPERTIES IMPORTED_LOCATION "${BulletCollision_LinearMath_LIBRARY}"
                                                        INTERFACE_INCLUDE_DIRECTORIES "${BulletCollision_INCLUDE_DIR}")
    add_library(Bullet::Collision UNKNOWN IMPORTED)
    set_target_properties(Bullet::Collision PROPERTIES IMPORTED_LOCATION "${BulletCollision_LIBRARY}"
                                                       INTERFACE_INCLUDE_DIRECTORIES "${BulletCollision_INCLUDE_DIR}"
                                                       INTERFACE_LINK_LIBRARIES Bullet::LinearMath)
endif()
