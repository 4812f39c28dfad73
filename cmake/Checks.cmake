# What every build of ours carries besides the warnings.

# Debian's hardening: stack protection and, where the optimiser lets glibc
# check buffer sizes, fortified calls; relocations read-only and bound at
# start-up in every build.
add_compile_options(-fstack-protector-strong
                    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(-Wl,-z,relro -Wl,-z,now)

# Debug builds (the test builds) check every standard-library access they
# make: an index past a vector's end stops the program there.
add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

if(FREECELL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
